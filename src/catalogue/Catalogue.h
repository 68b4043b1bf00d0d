// Access to the format catalogue file (read only) and to the user profile sections of the
// settings file. Nothing is cached: every call opens its file, reads or writes, and closes it,
// so a write is on disk when the call returns. UI thread (the settings file belongs to it);
// reading the catalogue is safe from any thread with its own object.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quarn {

// The nine lists a profile's catalogue section may hold, in the order the editor loads them.
enum class ListKey {
    VideoSize,
    VideoBitRate,
    FrameRate,
    VideoEncoder,
    AudioBitRate,
    SampleRate,
    AudioEncoder,
    Channel,
    Volume,
};
inline constexpr std::array<ListKey, 9> AllListKeys{
    ListKey::VideoSize,    ListKey::VideoBitRate, ListKey::FrameRate,
    ListKey::VideoEncoder, ListKey::AudioBitRate, ListKey::SampleRate,
    ListKey::AudioEncoder, ListKey::Channel,      ListKey::Volume,
};

// "VideoSize", …
QString listKeyName(ListKey key);
// "iVideoSize", …: the default index in the catalogue, the chosen index in the settings file.
QString indexKeyName(ListKey key);
// "paraVideoSize", …: the value the user chose, in the settings file.
QString paraKeyName(ListKey key);
inline const QString ParaZoomKey = QStringLiteral("paraZoom");
// Whether the picture is deinterlaced: "Auto" (only interlaced sources; also when nothing is
// stored), "On" (always) or "Off" (never), as the parameter editor lists them.
inline const QString ParaDeinterlaceKey = QStringLiteral("paraDeinterlace");
// Constant quality: the RF (x264, x265) or CRF (VP9, AV1) the video is encoded at instead of
// its bit rate; empty or missing: the bit rate, as before.
inline const QString ParaVideoQualityKey = QStringLiteral("paraVideoQuality");
// The output's size in MB (10^6 bytes), reached by two passes; empty: off.
inline const QString ParaTargetSizeKey = QStringLiteral("paraTargetSize");
inline const QStringList DeinterlaceEntries{QStringLiteral("Auto"), QStringLiteral("On"),
                                            QStringLiteral("Off")};
// Loudness normalisation: the integrated loudness (LUFS) the sound is brought to, "-23",
// "-16" or "-14"; empty (also when nothing is stored) leaves the sound as loud as it is.
inline const QString ParaLoudnessKey = QStringLiteral("paraLoudness");
inline const QStringList LoudnessValues{QString(), QStringLiteral("-23"), QStringLiteral("-16"),
                                        QStringLiteral("-14")};
// The parameter editor shows them as loudnessCaptions(), short enough that the box is no wider
// than the channel box above it, and tells what each level is for beside them (loudnessUses():
// EBU R128's broadcast level, the web's, music streaming's).

// A choice list value split into its entries: every character up to the next "," belongs to
// the entry, blanks included; adjacent commas give an empty entry, a trailing comma a last,
// empty entry; an empty value gives no entries. "null" (exactly) means "no list": nullopt.
std::optional<QStringList> splitChoiceList(const QString& value);

// The whole text reads as a decimal integer (optional sign, digits, nothing else).
bool isWholeNumber(const QString& text);
// The whole text reads as a decimal number with "." as the decimal point.
bool isNumber(const QString& text);
// A number (as isNumber reads it) times 1000 with the fraction dropped (towards zero), worked
// on the decimal text so that "64.1" gives exactly 64100. nullopt for text that is not a
// number or whose result does not fit.
std::optional<qint64> thousandths(const QString& text);
// A frame size text "WxH" split at its first "x": nullopt when there is no "x" with characters
// on both sides ("as source", "720", "x576", "720x"); otherwise each side, which is nullopt
// unless it is a whole number from 0 to INT_MAX ("abcx200": no width, height 200).
struct FrameSizeParts {
    std::optional<int> width;
    std::optional<int> height;
};
std::optional<FrameSizeParts> splitFrameSize(const QString& text);
// A frame size the parameter editor accepts: both sides of splitFrameSize are numbers.
std::optional<QSize> parseFrameSize(const QString& text);
// The size stored for a parsed frame size: each side rounded down to a multiple of 2, and at
// least 2 ("641x0" gives 640x2).
QSize evenFrameSize(QSize size);
// Exactly "as source", letter case included.
inline const QString AsSource = QStringLiteral("as source");
// The stored value of the encoder lists' "Keep original": the stream is copied as it is.
inline const QString KeepOriginal = QStringLiteral("copy");

inline const QString FormatKey = QStringLiteral("Format");
inline const QString FileExtKey = QStringLiteral("FileExt");
inline const QString DefaultFormat = QStringLiteral("null");
inline const QString DefaultFileExt = QStringLiteral("mp4");

// The read-only catalogue file. A missing file, section or key reads as the defaults: no
// list, index 0, Format "null", FileExt "mp4".
class Catalogue {
public:
    explicit Catalogue(QString path) : m_path(std::move(path)) {}

    // The entries in file order; nullopt for "null" or a missing key.
    std::optional<QStringList> choiceList(int code, ListKey key) const;
    // The profile's default choice for `key`: a 0-based index, 0 when missing.
    int defaultIndex(int code, ListKey key) const;
    // Container or disc target keyword; "null" when missing.
    QString format(int code) const;
    // Extension of the output file without the dot; "mp4" when missing.
    QString fileExt(int code) const;

private:
    QString m_path;
};

// The user profile sections of the settings file: what the user chose last for each profile.
// Writes raise IniWriteError when the file system refuses them.
class UserProfiles {
public:
    explicit UserProfiles(QString settingsPath) : m_path(std::move(settingsPath)) {}
    const QString& path() const { return m_path; }

    QString readText(int code, const QString& key, const QString& defaultValue) const;
    int readInteger(int code, const QString& key, int defaultValue) const;
    void writeText(int code, const QString& key, const QString& value);
    void writeInteger(int code, const QString& key, int value);

private:
    QString m_path;
};

} // namespace quarn
