// What a source's picture needs before it looks as a viewer expects it: turned upright by the
// display matrix the file carries (a phone clip stored on its side), its fields woven into
// progressive frames, and an HDR picture (PQ or HLG) tone-mapped to SDR BT.709. Each is a
// libavfilter chain built from the stream's own facts; the conversion and the players use the
// same texts. Any thread.
#pragma once

#include "media/FilterGraph.h"
#include "media/ffwrap.h"

#include <QString>

#include <initializer_list>

namespace quarn {

// The turn and flips of the stream's display matrix as filters ("transpose=clock",
// "hflip", ...); empty when the picture is stored upright. Turns other than multiples of 90°
// are left alone.
QString uprightFilters(const AVStream* st);
// The picture is shown turned by 90° or 270°: its width and height swap.
bool shownSideways(const AVStream* st);

// The deinterlacing filters for a source: `mode` 2 deinterlaces when the stream says its
// frames are interlaced, or, when it does not say, the frames idet finds interlaced; 1 always;
// 0 never (empty). The field order is the stream's when it gives one.
QString deinterlaceFilters(const AVStream* st, int mode);

// The stream's transfer is HDR (PQ or HLG).
bool carriesHdr(const AVCodecParameters* par);
// Tone mapping to SDR BT.709 (limited range, 8-bit 4:2:0) for an HDR stream; empty for any
// other.
QString toneMapFilters(const AVCodecParameters* par);
// Filter chains joined with ",", the empty ones left out.
QString joinFilters(std::initializer_list<QString> chains);

// Makes decoded frames the picture a viewer sees (turned upright, tone-mapped) before anything
// looks at them: a hook, the filters, a player's picture. Filters of one frame out for each
// frame in only. Owns its filter graph; used on one thread.
class PictureStage {
public:
    // Set up for frames of `src`; inactive when `filters` is empty.
    void init(const VideoSourceParams& src, const QString& filters);
    bool active() const { return m_active; }
    // The frames that come out: size, format, pixel shape.
    const VideoSourceParams& output() const { return m_output; }
    // Makes `out` from `in` (left as it was); false when the filters refused it.
    bool apply(AVFrame* in, AVFrame* out);

private:
    FilterGraph m_graph;
    VideoSourceParams m_output;
    bool m_active = false;
};

} // namespace quarn
