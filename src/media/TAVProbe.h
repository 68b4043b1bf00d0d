// The media probe: opens one file, analyses its streams and answers questions about it.
// Questions that cannot be answered (nothing loaded, bad index, wrong kind of stream) give -1
// in the numeric fields and empty texts. Not thread-safe: one probe belongs to one thread at a
// time (the encoder's task probes are only read on the UI thread).
#pragma once

#include "media/Options.h"
#include "media/TrackChoice.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace quarn {

struct TFileStreamInfo {
    int64_t StartTime = -1; // microseconds
    int64_t Duration = -1;  // microseconds
    int64_t BitRate = -1;   // bits per second
    int64_t FileSize = -1;  // bytes
    int StreamCount = -1;
    QString FormatName; // short name, e.g. "matroska,webm"
    QString FormatLongName;
    // The container's text tags; the usual ones by name, every tag in Tags.
    QString Title, Author, Copyright, Comment, Album, Genre, Year, Track;
    QMap<QString, QString> Tags;
};

struct TVideoStreamInfo {
    QString Language;
    QString CodecName;        // e.g. "h264"
    QString CodecDescription; // e.g. "H.264 / AVC / MPEG-4 AVC / MPEG-4 part 10"
    int64_t StartTime = -1;   // stream units
    int64_t Duration = -1;    // stream units
    int TimeBaseNum = -1, TimeBaseDen = -1;
    int64_t StartTimeMicros = -1;
    int64_t DurationMicros = -1;
    int64_t BitRate = -1;
    int Height = -1;
    int Width = -1;
    int DisplayAspectNum = -1, DisplayAspectDen = -1; // of the picture as stored
    // The picture is shown turned by a quarter (its display matrix): width and height swap.
    bool Sideways = false;
    QString PixelFormat;
    int FrameRateNum = -1, FrameRateDen = -1; // real frame rate as a fraction
};

struct TAudioStreamInfo {
    QString Language;
    QString CodecName;
    QString CodecDescription;
    int64_t StartTime = -1; // stream units
    int64_t Duration = -1;  // stream units
    int TimeBaseNum = -1, TimeBaseDen = -1;
    int64_t StartTimeMicros = -1;
    int64_t DurationMicros = -1;
    int64_t BitRate = -1;
    int Channels = -1;
    int SampleRate = -1;
    QString SampleFormat;
};

// The probe as the windows see it; the engine implements it (ProbeEngine). Obtained from the
// engine (media/Engine.h): Engine::createProbe, or as a player's or an encoder's probe.
class TAVProbe {
public:
    virtual ~TAVProbe();
    TAVProbe(const TAVProbe&) = delete;
    TAVProbe& operator=(const TAVProbe&) = delete;

    // True when the file was opened and its streams analysed. forcedFormat empty = detect.
    virtual bool LoadFile(const QString& fileName, const QString& forcedFormat = QString()) = 0;
    virtual void Close() = 0;
    // Why the last LoadFile failed.
    virtual QString LastError() const = 0;

    virtual QString ProbedFileName() const = 0;
    virtual QString FormatShortName() const = 0;
    // One line per stream, "Stream #i: " then e.g. "Video: h264, yuv420p, 320x240, 25 fps" or
    // "Audio: aac, 44100 Hz, 2 channels, fltp, 96 kb/s".
    virtual QString StreamsText() const = 0;
    virtual int StreamCount() const = 0;
    virtual int VideoStreamCount() const = 0;
    virtual int AudioStreamCount() const = 0;
    virtual int DefaultVideoStream() const = 0;
    virtual int DefaultAudioStream() const = 0;
    virtual bool IsVideoStream(int index) const = 0;
    virtual bool IsAudioStream(int index) const = 0;
    virtual TFileStreamInfo FileStreamInfo() const = 0;
    virtual TVideoStreamInfo VideoStreamInfo(int index = -1) const = 0;
    virtual TAudioStreamInfo AudioStreamInfo(int index = -1) const = 0;

    // The loaded file's sound (audio true) or subtitle tracks, in file order.
    virtual QList<TTrackInfo> Tracks(bool audio) const = 0;

    // What a conversion of the loaded file with these options would write, stream by stream
    // (see trackMapping); empty when no file is loaded.
    virtual QStringList TrackMapping(const TOutputOptions& out, const TInputOptions& in) const = 0;

    // Up to `count` pictures of the loaded file spread over it (the middle of each of `count`
    // equal parts), as a viewer sees them, in 8-bit grey of full range (0 black, 255 white):
    // what automatic crop measures. Fewer when parts cannot be decoded or `stop` (when given)
    // is set, none without a picture stream or a loaded file. Reads the file afresh and may
    // take a while on a long one; the thread that owns the probe calls it.
    virtual QList<QImage> SampleFrames(int count,
                                       const std::atomic<bool>* stop = nullptr) const = 0;

protected:
    TAVProbe() = default;
};

} // namespace quarn
