/*
 * Formats the short texts of a conversion: file captions, times, speeds, failure summaries, the
 * lines for tasks running at once, and quarnconvert's progress line.
 */
#include "conversion/Texts.h"

#include "core/PathText.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace quarn {

QString shortFileCaption(const QString& path, int limit) {
    // 44 is the number of leading characters kept when the path is longer than the limit.
    return shortenedPath(path, limit, 44);
}

QString remainingText(int64_t micros) {
    // The value is rounded up to whole seconds, so 1 microsecond shows as 0:00:01. For example,
    // 65,000,001 microseconds becomes 66 s, shown as "0:01:06", and 3725 s shows as "1:02:05".
    const int64_t seconds = micros > 0 ? (micros + 999999) / 1000000 : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString speedText(double speed) {
    // 12.3 gives "12×", 2.44 gives "2.4×" and 0.05 gives "0.05×". A negative speed picks two
    // decimals and shows "0.00×".
    const int decimals = speed >= 10 ? 0 : speed >= 0.1 ? 1 : 2;
    return QString::number(std::max(0.0, speed), 'f', decimals) + QChar(0x00D7);
}

namespace {

// `heading` holds the count as %n (its plural forms come from the translation).
QStringList fileLines(const char* heading, const QList<QPair<QString, QString>>& files) {
    constexpr int Listed = 10;
    QStringList lines;
    // The count goes in as n so that the translation picks the plural form.
    lines << QCoreApplication::translate("quarn::Texts", heading, nullptr, int(files.size()));
    lines << QString();
    for (int i = 0; i < files.size() && i < Listed; ++i) {
        const QString& error = files[i].second;
        lines << QStringLiteral("%1: %2").arg(
            QFileInfo(files[i].first).fileName(),
            error.isEmpty() ? QCoreApplication::translate("quarn::Texts", "unknown error") : error);
    }
    // Thirteen files give ten lines followed by "and 3 more".
    if (files.size() > Listed) {
        lines << QCoreApplication::translate("quarn::Texts", "and %1 more")
                     .arg(files.size() - Listed);
    }
    return lines;
}

} // namespace

QString failedFilesSummary(const QList<QPair<QString, QString>>& failures,
                           const QList<QPair<QString, QString>>& losses,
                           const QList<QPair<QString, QString>>& changes) {
    QStringList lines;
    if (!failures.isEmpty()) {
        lines << fileLines(
            QT_TRANSLATE_N_NOOP("quarn::Texts", "%n file(s) could not be converted:"), failures);
    }
    if (!losses.isEmpty()) {
        // The blank line only separates sections; it never comes first.
        if (!lines.isEmpty()) {
            lines << QString();
        }
        lines << fileLines(
            QT_TRANSLATE_N_NOOP("quarn::Texts", "%n file(s) were converted with losses:"), losses);
    }
    if (!changes.isEmpty()) {
        if (!lines.isEmpty()) {
            lines << QString();
        }
        lines << fileLines(
            QT_TRANSLATE_N_NOOP("quarn::Texts", "%n file(s) were converted with changes:"),
            changes);
    }
    return lines.join(QLatin1Char('\n'));
}

QString runningFilesText(const QList<QPair<QString, int>>& files) {
    QStringList parts;
    for (const auto& [name, percent] : files) {
        parts << QStringLiteral("%1 %2%").arg(name).arg(percent);
    }
    // The parts are separated by a middle dot with two spaces on each side.
    return parts.join(QStringLiteral("  \u00B7  "));
}

QString runningCounterText(const QList<int>& ordinals, int total) {
    QStringList places;
    for (int n : ordinals) {
        places << QString::number(n);
    }
    // Ordinals {1, 2} with a total of 4 give "[1, 2/4]"; an empty list gives "[/4]".
    return QStringLiteral("[%1/%2]").arg(places.join(QStringLiteral(", "))).arg(total);
}

QString failureInUserWords(TErrorKind kind, const FailureFacts& facts, const QString& engineText) {
    QString cause;
    switch (kind) {
    case TErrorKind::DiskFull:
        cause = QCoreApplication::translate(
            "quarn::Texts", "The disk is full: there is no room for the output file.");
        break;
    case TErrorKind::NotWritable:
        cause = QCoreApplication::translate(
            "quarn::Texts", "The output folder cannot be written; choose another folder.");
        break;
    case TErrorKind::OutputNotSetUp:
        // The output could not be set up with the streams it was given: the file lacks what
        // the profile writes, when it does.
        if (facts.outputWantsVideo && !facts.sourceHasVideo) {
            cause = QCoreApplication::translate(
                "quarn::Texts", "This profile needs a video stream; the file has only audio.");
        } else if (facts.outputWantsAudio && !facts.outputWantsVideo && !facts.sourceHasAudio) {
            cause = QCoreApplication::translate(
                "quarn::Texts", "This profile needs an audio stream; the file has no sound.");
        }
        break;
    case TErrorKind::SampleRateRefused:
        cause = QCoreApplication::translate(
            "quarn::Texts", "The encoder cannot take the chosen sample rate; choose another "
                            "one in Audio Options.");
        break;
    case TErrorKind::ChannelsRefused:
        cause = QCoreApplication::translate(
            "quarn::Texts", "The encoder cannot take the chosen channels; choose another "
                            "value in Audio Options.");
        break;
    case TErrorKind::FrameSizeRefused:
        cause = QCoreApplication::translate(
            "quarn::Texts", "The encoder cannot take the chosen frame size; choose another "
                            "one in Video Options.");
        break;
    case TErrorKind::None:
    case TErrorKind::Other:
        break;
    }
    // With no cause, the engine text is returned as it is; otherwise an empty line separates the
    // two.
    return cause.isEmpty() ? engineText : cause + QStringLiteral("\n\n") + engineText;
}

QString batchProgressLine(const TProgressInfo& info, const BatchEstimate& estimate, int taskCount) {
    // Task indices start at 0, so they are shown from 1.
    QString line = QStringLiteral("[%1/%2]  ").arg(info.TaskIndex + 1).arg(taskCount);
    if (info.TotalTime > 0) {
        const double percent = 100.0 * double(info.CurrentTime) / double(info.TotalTime);
        // The percent is padded to five characters with one decimal (42 gives " 42.0%"). An
        // unknown total shows the seconds converted so far instead.
        line += QStringLiteral("%1%").arg(std::min(percent, 100.0), 5, 'f', 1);
    } else {
        line += QStringLiteral("%1 s").arg(double(info.CurrentTime) / 1e6, 0, 'f', 1);
    }
    if (estimate.known) {
        line += QStringLiteral("  speed %1x")
                    .arg(speedText(estimate.speed).chopped(1)); // the terminal's own "x"
        if (estimate.taskRemaining >= 0) {
            line += QStringLiteral("  remaining ") + remainingText(estimate.taskRemaining);
        }
        // The time for all files is shown only when the batch holds more than one task.
        if (estimate.batchRemaining >= 0 && taskCount > 1) {
            line += QStringLiteral("  all files ") + remainingText(estimate.batchRemaining);
        }
    }
    // The size is bytes divided by 1000 and truncated: 49,999 bytes shows as 49 kB.
    line += QStringLiteral("  size %1 kB").arg(info.OutputSize / 1000);
    return line;
}

QString keptPictureEditedText() {
    return QCoreApplication::translate(
        "quarn::Texts",
        "The video encoder is Keep original, which copies the picture without decoding it, so "
        "this file's crop, brightness, contrast, saturation, exposure and watermark cannot apply "
        "(-vcodec copy and CustomHook are incompatible): remove the edits or choose an encoder.");
}

} // namespace quarn
