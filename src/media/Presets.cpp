#include "media/Presets.h"

#include <map>

namespace quarn {

namespace {

struct Preset {
    // Generic codec options, "key=value" separated by spaces.
    QString generic;
    // libx264's private options, as "key=value" separated by spaces ("preset", "profile").
    QString privateOpts;
    // x264's own parameters for "x264-params" ("key=value" separated by ':').
    QString x264;
};

// The handheld presets of old ffmpeg releases. Their keys are expressed for today's libx264:
// coder -> cabac, partitions/me_method/subq/trellis/directpred/b_strategy/sc_threshold ->
// x264's own names, i_qfactor 0.71 -> ipratio 1.41. Dropped because they have no effect
// left: flags=+loop (the deblocking filter is on by default) and cmp=+chroma (chroma motion
// estimation is on by default); bt (bit-rate tolerance) is ignored by libx264's rate control.
// Tools that today's libx264 switches on by default and the old presets did not have are
// switched off, so the stream keeps the old profile: the 8x8 transform (High profile),
// weighted prediction of P and B frames and B-frame pyramids. The PSP preset then gives a
// Main profile stream, the iPod preset (no CABAC, no B-frames) a Baseline one.
const char* const kOldToolsOff = "8x8dct=0:weightp=0:weightb=0:b-pyramid=none";
const char* const kPspX264 = "cabac=1:partitions=i4x4,i8x8,p8x8,b8x8:me=umh:subme=7:merange=16:"
                             "scenecut=40:b-adapt=1:direct=spatial:trellis=2:ipratio=1.41";
const char* const kIpodX264 = "cabac=0:partitions=i4x4,p8x8:me=umh:subme=7:merange=16:"
                              "scenecut=40:b-adapt=1:direct=spatial:trellis=2:ipratio=1.41";
const char* const kHandheldGeneric = "level=30 g=250 keyint_min=25 qcomp=0.6 qmin=10 qmax=51 "
                                     "qdiff=4 refs=1";

const std::map<QString, Preset>& table() {
    static const std::map<QString, Preset> presets = [] {
        std::map<QString, Preset> m;
        const QString generic = QString::fromUtf8(kHandheldGeneric);
        const QString psp = generic + " bf=3 b=1250000 maxrate=1500000 bufsize=4000000";
        const QString ps3 = generic + " bf=3 maxrate=3500000 bufsize=4000000";
        const QString ipod = generic + " bf=0 b=1000000 maxrate=1250000 bufsize=4000000";
        const QString pspX264 = QString::fromUtf8(kPspX264) + ':' + kOldToolsOff;
        const QString ipodX264 = QString::fromUtf8(kIpodX264) + ':' + kOldToolsOff;
        m["libx264-psp"] = {psp, "", pspX264};
        m["libx264-mp4"] = {psp, "", pspX264};
        m["libx264-ps3"] = {ps3, "", pspX264};
        m["libx264-ipod"] = {ipod, "", ipodX264};
        // The classic presets map onto x264's own speed presets.
        m["libx264-default"] = {"", "preset=medium", ""};
        m["libx264-normal"] = {"", "preset=fast", ""};
        m["libx264-hq"] = {"", "preset=slow", ""};
        m["libx264-max"] = {"", "preset=veryslow", ""};
        m["libx264-fastfirstpass"] = {"", "preset=faster", ""};
        m["libx264-slowfirstpass"] = {"", "preset=slow", ""};
        m["libx264-baseline"] = {"", "profile=baseline", ""};
        m["libx264-main"] = {"", "profile=main", ""};
        m["libx264-ipod320"] = {"level=13 bf=0 maxrate=768000 bufsize=3000000", "profile=baseline",
                                ""};
        m["libx264-ipod640"] = {"level=30 bf=0 maxrate=10000000 bufsize=10000000",
                                "profile=baseline", ""};
        for (const char* speed : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium",
                                  "slow", "slower", "veryslow", "placebo"}) {
            m[QStringLiteral("libx264-%1").arg(speed)] = {"", QStringLiteral("preset=") + speed,
                                                          ""};
        }
        for (auto [name, speed] : {std::pair{"ultrafast", "ultrafast"},
                                   {"fast", "fast"},
                                   {"medium", "medium"},
                                   {"slow", "slow"},
                                   {"slower", "slower"},
                                   {"max", "veryslow"}}) {
            m[QStringLiteral("libx264-lossless_%1").arg(name)] = {
                "", QStringLiteral("preset=") + speed, "qp=0"};
        }
        // The newer encoders at a desktop's speed: x265's medium, SVT-AV1's preset 8 (its
        // fast end for films), libvpx's good deadline with row threads.
        m["libx265-medium"] = {"", "preset=medium", ""};
        m["libsvtav1-desktop"] = {"", "preset=8", ""};
        m["libvpx-vp9-good"] = {"", "deadline=good cpu-used=4 row-mt=1", ""};
        return m;
    }();
    return presets;
}

void addPairs(const QString& text, ff::Dictionary& opts) {
    const QStringList pairs = text.split(' ', Qt::SkipEmptyParts);
    for (const QString& p : pairs) {
        const int eq = p.indexOf('=');
        opts.set(p.left(eq).toUtf8().constData(), p.mid(eq + 1));
    }
}

} // namespace

bool applyPreset(const QString& name, ff::Dictionary& opts) {
    const auto it = table().find(name.trimmed());
    if (it == table().end()) {
        return false;
    }
    addPairs(it->second.generic, opts);
    addPairs(it->second.privateOpts, opts);
    if (!it->second.x264.isEmpty()) {
        QString params = opts.get("x264-params");
        params += (params.isEmpty() ? "" : ":") + it->second.x264;
        opts.set("x264-params", params);
    }
    return true;
}

} // namespace quarn
