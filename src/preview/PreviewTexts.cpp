#include "preview/PreviewTexts.h"

#include "core/PathText.h"

#include <QCoreApplication>

#include <cmath>

namespace quarn {

QString microsecondsText(int64_t us) {
    us = std::max<int64_t>(0, us);
    const int64_t ms = us / 1000;
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60),
                             static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

QString secondsText(int64_t seconds) {
    seconds = std::max<int64_t>(0, seconds);
    return QString::asprintf("%lld:%.2lld:%.2lld", static_cast<long long>(seconds / 3600),
                             static_cast<long long>(seconds / 60 % 60),
                             static_cast<long long>(seconds % 60));
}

QString durationText(int64_t us) {
    // nearbyint rounds halves to even in the default rounding mode.
    return secondsText(int64_t(std::nearbyint(double(us) / 1e6)));
}

QString fileInfoShortName(const QString& path) {
    return shortenedPath(path, 45, 40, QStringLiteral("  "));
}

QString fileInfoDurationText(int64_t micros) {
    // Only -1 (unknown) is expected here; any negative value would otherwise print a minus sign
    // on both parts.
    if (micros < 0) {
        micros = 0;
    }
    return QString::asprintf("%lld.%.3d", static_cast<long long>(micros / 1000000),
                             static_cast<int>(micros / 1000 % 1000)) +
           QCoreApplication::translate("quarn::PreviewTexts", " Second");
}

QString fileInfoAudioFormat(const QString& streamsText) {
    static const QString kAudio = QStringLiteral("Audio: ");
    const int start = streamsText.indexOf(kAudio);
    if (start < 0) {
        return {};
    }
    const int from = start + kAudio.size();
    // Stop at the line's end too, so that an audio part without a comma never reaches into the
    // description of the next stream.
    int end = streamsText.size();
    for (const QChar stop : {QLatin1Char(','), QLatin1Char('\n'), QLatin1Char('\r')}) {
        const int at = streamsText.indexOf(stop, from);
        if (at >= 0 && at < end) {
            end = at;
        }
    }
    return streamsText.mid(from, end - from);
}

} // namespace quarn
