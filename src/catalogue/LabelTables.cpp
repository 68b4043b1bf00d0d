/*
 * Translates entries picked from the parameter editor's lists into the values stored in a profile,
 * and supplies the translated captions of the fixed lists. Encoder entries are lower-cased and
 * looked up first in a rename table, then in a list of names stored unchanged; channel entries are
 * matched exactly and volume entries are parsed as percentages. storedValue dispatches on the list
 * key, and zoomValue and zoomIndex convert between zoom positions and stored words in both
 * directions.
 */
#include "catalogue/LabelTables.h"

#include <QCoreApplication>

#include <array>
#include <span>
#include <utility>

namespace quarn {

namespace {

using Row = std::pair<const char*, const char*>;

// Linear and case-sensitive: the first row whose label equals the entry wins, and its value is
// returned as a new string.
std::optional<QString> lookup(const QString& entry, std::span<const Row> rows) {
    for (const auto& [label, value] : rows) {
        if (entry == QLatin1String(label)) {
            return QString::fromLatin1(value);
        }
    }
    return std::nullopt;
}

// Labels must be lower case, because mapEncoder lower-cases the entry before looking here, so a
// label with a capital would never match. Example: "H264" becomes "h264" and is stored as
// "libx264".
constexpr std::array<Row, 7> kVideoRenamed{{
    {"mpeg-4", "mpeg4"},
    {"xvid", "libxvid"},
    {"h264", "libx264"},
    {"h265", "libx265"},
    {"av1", "libsvtav1"},
    {"vp9", "libvpx-vp9"},
    {"keep original", "copy"},
}};

// Names found here are stored as the lower-cased entry itself, so "MJPEG" is stored as "mjpeg".
constexpr std::array<const char*, 24> kVideoAsIs{
    "3gp",     "3g2",       "mov",       "wmv1",       "wmv2",       "wmv3",  "flv",   "swf",
    "msmpeg4", "msmpeg4v1", "msmpeg4v2", "mpeg1video", "mpeg2video", "h263",  "h263p", "rawvideo",
    "rv10",    "rv20",      "dvvideo",   "huffyuv",    "ljpeg",      "mjpeg", "svq1",  "zlib",
};

constexpr std::array<Row, 12> kAudioRenamed{{
    {"mp3", "libmp3lame"},
    {"ogg", "vorbis"},
    {"aac", "libfaac"},
    {"ac-3", "ac3"},
    {"flac", "libflac"},
    {"amr_nb", "libopencore_amrnb"},
    {"pcm_s16", "pcm_s16le"},
    {"pcm_u16", "pcm_u16le"},
    {"wma1", "wmav1"},
    {"wma2", "wmav2"},
    {"opus", "libopus"},
    {"keep original", "copy"},
}};

constexpr std::array<const char*, 5> kAudioAsIs{
    "mp2", "pcm_alaw", "pcm_mulaw", "adpcm_ms", "adpcm_ima_wav",
};

// Compared without lower-casing, so "Mono 1 channel" matches no row; "as source" is stored as it
// is.
constexpr std::array<Row, 3> kChannels{{
    {"as source", "as source"},
    {"mono 1 channel", "1"},
    {"stereo 2 channels", "2"},
}};

// Every percentage is a multiple of 25, so × 256 / 100 loses nothing: 25 gives 64, 250 gives 640,
// 400 gives 1024.
constexpr std::array<int, 12> kVolumePercentages{25,  50,  75,  100, 125, 150,
                                                 175, 200, 250, 300, 350, 400};

std::optional<QString> mapEncoder(const QString& entry, std::span<const Row> renamed,
                                  std::span<const char* const> asIs) {
    const QString lower = entry.toLower();
    // The rename table is tried first, so a name present in both lists would be stored under its
    // renamed value.
    if (auto v = lookup(lower, renamed)) {
        return v;
    }
    for (const char* name : asIs) {
        if (lower == QLatin1String(name)) {
            return lower;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> videoEncoderValue(const QString& entry) {
    return mapEncoder(entry, kVideoRenamed, kVideoAsIs);
}

std::optional<QString> audioEncoderValue(const QString& entry) {
    return mapEncoder(entry, kAudioRenamed, kAudioAsIs);
}

std::optional<QString> channelValue(const QString& entry) {
    return lookup(entry, kChannels);
}

std::optional<QString> volumeValue(const QString& entry) {
    if (entry.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    // Drops the last character whatever it is: "100%" reads 100, but "100" reads 10 and is
    // refused; "%" alone leaves an empty string, which fails to parse.
    const int percent = entry.left(entry.size() - 1).toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    for (int known : kVolumePercentages) {
        if (percent == known) {
            return QString::number(known * 256 / 100);
        }
    }
    return std::nullopt;
}

// The inverse of zoomIndex for 0 to 2; zoomEntries and initialZoomEntries list their captions in
// this same order.
std::optional<QString> zoomValue(int index) {
    switch (index) {
    case 0:
        return ZoomFull;
    case 1:
        return ZoomLetterBox;
    case 2:
        return ZoomPan;
    default:
        return std::nullopt;
    }
}

int zoomIndex(const QString& value) {
    if (value == ZoomFull) {
        return 0;
    }
    if (value == ZoomLetterBox) {
        return 1;
    }
    if (value == ZoomPan) {
        return 2;
    }
    return -1;
}

namespace {

QStringList translated(std::span<const char* const> entries) {
    QStringList list;
    for (const char* entry : entries) {
        // The context must equal the one given to QT_TRANSLATE_NOOP in the callers, or no
        // translation is found and the entry is shown in its source text.
        list << QCoreApplication::translate("quarn::LabelTables", entry);
    }
    return list;
}

} // namespace

QStringList zoomEntries() {
    static const char* const entries[] = {QT_TRANSLATE_NOOP("quarn::LabelTables", "Full Screen"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "Letter Box"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "Pan and Scan")};
    return translated(entries);
}

// Same positions as zoomEntries with only the captions' spelling changed, so either list maps to
// stored values through zoomValue.
QStringList initialZoomEntries() {
    static const char* const entries[] = {QT_TRANSLATE_NOOP("quarn::LabelTables", "Full screen"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "Letterbox"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "Pan and Scan")};
    return translated(entries);
}

QStringList deinterlaceCaptions() {
    static const char* const entries[] = {QT_TRANSLATE_NOOP("quarn::LabelTables", "Auto"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "On"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "Off")};
    return translated(entries);
}

QStringList loudnessCaptions() {
    static const char* const entries[] = {QT_TRANSLATE_NOOP("quarn::LabelTables", "Off"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "-23 LUFS"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "-16 LUFS"),
                                          QT_TRANSLATE_NOOP("quarn::LabelTables", "-14 LUFS")};
    return translated(entries);
}

QStringList loudnessUses() {
    static const char* const entries[] = {
        QT_TRANSLATE_NOOP("quarn::LabelTables", "As loud as the source"),
        QT_TRANSLATE_NOOP("quarn::LabelTables", "EBU R128"),
        QT_TRANSLATE_NOOP("quarn::LabelTables", "Web"),
        QT_TRANSLATE_NOOP("quarn::LabelTables", "Music streaming")};
    return translated(entries);
}

std::optional<QString> storedValue(ListKey key, const QString& entry) {
    switch (key) {
    case ListKey::VideoEncoder:
        return videoEncoderValue(entry);
    case ListKey::AudioEncoder:
        return audioEncoderValue(entry);
    case ListKey::Channel:
        return channelValue(entry);
    case ListKey::Volume:
        return volumeValue(entry);
    // Every other list stores its entry unchanged, so this path never returns nullopt.
    default:
        return entry;
    }
}

} // namespace quarn
