#include "catalogue/ProfileRanges.h"

#include "catalogue/Catalogue.h"

#include <QStringList>

#include <optional>

namespace quarn {

namespace {

struct Range {
    const char* key;
    const char* what; // "the frame rate goes from …"
    double min, max;
    const char* unit;
};

// Wide enough for every encoder the catalogue names; the encoders narrow them further.
constexpr Range Ranges[] = {
    {"paraFrameRate", "the frame rate", 1, 240, " fps"},
    {"paraVideoBitRate", "the video bit rate", 8, 200000, " kbps"},
    {"paraAudioBitRate", "the audio bit rate", 0, 1536, " kbps"},
    {"paraSampleRate", "the sample rate", 8000, 192000, " Hz"},
    {"paraChannel", "the channel count", 1, 8, ""},
    {"paraVolume", "the volume", 0, 2560, " (256 is 100 %)"},
    {"paraTargetSize", "the target size", 0.01, 1000000, " MB"},
};
constexpr int MinSide = 2; // the frame size rule's smallest even size
constexpr int MaxSide = 8192;

QString number(double v) {
    return QString::number(v, 'g', 10);
}

} // namespace

QString profileValueProblem(const QString& key, const QString& value) {
    const QString v = value.trimmed();
    if (key.compare(ParaLoudnessKey, Qt::CaseInsensitive) == 0) {
        // "as source" is no target: it is refused with the others.
        return LoudnessValues.contains(v)
                   ? QString()
                   : QStringLiteral("%1=%2 is not one of (empty), %3.")
                         .arg(key, v, LoudnessValues.mid(1).join(QStringLiteral(", ")));
    }
    if (v.compare(AsSource, Qt::CaseInsensitive) == 0) {
        return QString();
    }
    const QString outOfRange = QStringLiteral("%1=%2 is out of range: ").arg(key, v);
    if (key.compare(ParaDeinterlaceKey, Qt::CaseInsensitive) == 0) {
        return DeinterlaceEntries.contains(v)
                   ? QString()
                   : QStringLiteral("%1=%2 is not one of %3.")
                         .arg(key, v, DeinterlaceEntries.join(QStringLiteral(", ")));
    }
    if (key.compare(QLatin1String("paraVideoSize"), Qt::CaseInsensitive) == 0) {
        // Sides that are not numbers are the frame size rules' to judge.
        const QStringList sides = v.split(QLatin1Char('x'));
        for (const QString& side : sides.size() == 2 ? sides : QStringList()) {
            bool ok = false;
            const qulonglong n = side.trimmed().toULongLong(&ok);
            if (ok && (n < qulonglong(MinSide) || n > qulonglong(MaxSide))) {
                return outOfRange + QStringLiteral("width and height go from %1 to %2.")
                                        .arg(MinSide)
                                        .arg(MaxSide);
            }
        }
        return QString();
    }
    for (const Range& r : Ranges) {
        if (key.compare(QLatin1String(r.key), Qt::CaseInsensitive) != 0) {
            continue;
        }
        const std::optional<qint64> milli = thousandths(v);
        if (!milli && !isNumber(v)) {
            return QString();
        }
        // A number too long for thousandths lies beyond the range on its sign's side. Zero
        // leaves the encoder's own value (the builder passes no option for it); anything
        // below zero is no setting at all, whatever its size.
        const bool negative = v.startsWith(QLatin1Char('-'));
        const double n = milli ? double(*milli) / 1000 : negative ? -1 : r.max + 1;
        if (n == 0 || (n >= r.min && n <= r.max)) {
            return QString();
        }
        return outOfRange +
               QStringLiteral("%1 goes from %2 to %3%4.")
                   .arg(QLatin1String(r.what), number(r.min), number(r.max), QLatin1String(r.unit));
    }
    return QString();
}

int qualityScaleMax(const QString& encoder) {
    struct Scale {
        const char* encoder;
        int max;
    };
    static constexpr Scale scales[] = {
        {"libx264", 51}, {"libx265", 51}, {"libvpx-vp9", 63}, {"libsvtav1", 63}};
    for (const Scale& s : scales) {
        if (encoder == QLatin1String(s.encoder)) {
            return s.max;
        }
    }
    return -1;
}

QStringList videoQualityEntries() {
    return {QStringLiteral("Bit rate"), QStringLiteral("18"), QStringLiteral("20"),
            QStringLiteral("22"),       QStringLiteral("24"), QStringLiteral("26"),
            QStringLiteral("28"),       QStringLiteral("30"), QStringLiteral("34"),
            QStringLiteral("38")};
}

bool reachesTargetSize(const QString& encoder) {
    return encoder == QLatin1String("libx264") || encoder == QLatin1String("libx265");
}

QStringList targetSizeEntries() {
    return {QStringLiteral("Off"), QStringLiteral("10"),   QStringLiteral("25"),
            QStringLiteral("50"),  QStringLiteral("100"),  QStringLiteral("200"),
            QStringLiteral("700"), QStringLiteral("1400"), QStringLiteral("4700")};
}

} // namespace quarn
