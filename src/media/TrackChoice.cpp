/*
 * Turns a user's written track choice into a TrackSelection, and turns that into stream indexes
 * (chooseTracks) or list check marks (tickedTracks). trackChoiceText turns the check marks back
 * into text. trackText labels one track, and parseBurnedSubtitle reads the burned-in subtitle
 * number. Each function is pure and reads only its arguments.
 */
#include "media/TrackChoice.h"

#include <QStringList>

#include <algorithm>

namespace quarn {

TrackSelection parseTrackSelection(const QString& text, TrackKind kind) {
    TrackSelection s;
    const QString t = text.trimmed().toLower();
    // Empty text keeps mode Default, with no numbers and no error.
    if (t.isEmpty()) {
        return s;
    }
    if (t == QLatin1String("all")) {
        s.mode = TrackSelection::All;
        return s;
    }
    // "first" is a keyword only for sound and "none" only for subtitles; for the other kind the
    // word falls through to number parsing and yields an error.
    if (kind == TrackKind::Audio && t == QLatin1String("first")) {
        s.mode = TrackSelection::First;
        return s;
    }
    if (kind == TrackKind::Subtitle && t == QLatin1String("none")) {
        s.mode = TrackSelection::None;
        return s;
    }
    s.mode = TrackSelection::Numbers;
    // Every comma-separated part must be a whole number from 1, so "1,,3" fails because its empty
    // part does not convert.
    for (const QString& part : t.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (!ok || n < 1) {
            // On failure the mode stays Numbers with an empty list, so callers must test error
            // rather than mode.
            s.numbers.clear();
            s.error = kind == TrackKind::Audio
                          ? QStringLiteral("the sound tracks are all, first or numbers from 1 "
                                           "separated by commas, not \"%1\"")
                                .arg(text.trimmed())
                          : QStringLiteral("the subtitle tracks are all, none or numbers from 1 "
                                           "separated by commas, not \"%1\"")
                                .arg(text.trimmed());
            return s;
        }
        // Duplicates are dropped and the first position is kept: "3,1,3" gives [3, 1].
        if (!s.numbers.contains(n)) {
            s.numbers << n;
        }
    }
    return s;
}

QList<int> chooseTracks(const QList<SourceTrack>& tracks, const TrackSelection& selection,
                        TrackKind kind, bool several) {
    if (tracks.isEmpty() || selection.mode == TrackSelection::None) {
        return {};
    }
    QList<int> chosen;
    switch (selection.mode) {
    case TrackSelection::Numbers:
        for (int n : selection.numbers) {
            // Parsing guarantees n >= 1, so only the upper bound is checked: with 2 tracks, "1,5"
            // keeps only the first track's stream index.
            if (n <= tracks.size()) {
                chosen << tracks[n - 1].index;
            }
        }
        break;
    case TrackSelection::First:
        chosen << tracks.first().index;
        break;
    case TrackSelection::All:
    case TrackSelection::Default:
        // For a single-track container, Default and All give subtitles nothing, and give sound the
        // default-flagged track or else the first.
        if (several) {
            for (const SourceTrack& t : tracks) {
                chosen << t.index;
            }
        } else if (kind == TrackKind::Audio) {
            const auto flagged = std::find_if(tracks.begin(), tracks.end(),
                                              [](const SourceTrack& t) { return t.isDefault; });
            chosen << (flagged != tracks.end() ? flagged->index : tracks.first().index);
        }
        break;
    case TrackSelection::None:
        break;
    }
    // A single-track container keeps only the first number written: "2,1" keeps track 2.
    if (!several && chosen.size() > 1) {
        chosen = chosen.mid(0, 1);
    }
    return chosen;
}

QList<bool> tickedTracks(const QString& choice, TrackKind kind, int count) {
    const TrackSelection selection = parseTrackSelection(choice, kind);
    QList<bool> ticked(count, false);
    for (int i = 0; i < count; ++i) {
        switch (selection.mode) {
        // An invalid choice parses as Numbers with no numbers, so no box is ticked.
        case TrackSelection::Numbers:
            ticked[i] = selection.numbers.contains(i + 1);
            break;
        case TrackSelection::First:
            ticked[i] = i == 0;
            break;
        case TrackSelection::None:
            break;
        case TrackSelection::Default:
        case TrackSelection::All:
            ticked[i] = true;
            break;
        }
    }
    return ticked;
}

QString trackChoiceText(const QList<bool>& ticked, TrackKind kind) {
    QStringList numbers;
    for (int i = 0; i < ticked.size(); ++i) {
        if (ticked[i]) {
            numbers << QString::number(i + 1);
        }
    }
    // This check also covers an empty list, since 0 == 0 returns the default.
    if (numbers.size() == ticked.size()) {
        return {};
    }
    if (numbers.isEmpty()) {
        return kind == TrackKind::Subtitle ? QStringLiteral("none") : QString();
    }
    return numbers.join(QLatin1Char(','));
}

QString trackText(const TTrackInfo& t, bool audio) {
    QString text = QStringLiteral("%1 %2:")
                       .arg(audio ? QStringLiteral("Sound") : QStringLiteral("Subtitle"))
                       .arg(t.Number);
    if (!t.Language.isEmpty()) {
        text += QLatin1Char(' ') + t.Language;
    }
    if (!t.Title.isEmpty()) {
        text += QStringLiteral(" \"%1\"").arg(t.Title);
    }
    QStringList facts{t.Codec};
    if (t.IsDefault) {
        facts << QStringLiteral("default");
    }
    if (t.IsForced) {
        facts << QStringLiteral("forced");
    }
    if (t.IsCommentary) {
        facts << QStringLiteral("commentary");
    }
    return text + QStringLiteral(" (%1)").arg(facts.join(QStringLiteral(", ")));
}

int parseBurnedSubtitle(const QString& text, QString* error) {
    const QString t = text.trimmed().toLower();
    // "none" and "0" both mean no burned-in subtitle.
    if (t == QLatin1String("none") || t == QLatin1String("0")) {
        return 0;
    }
    bool ok = false;
    const int number = t.toInt(&ok);
    // Negative numbers and text that is not a number fall through; *error is written only then, so
    // error must be non-null whenever the text may be invalid.
    if (ok && number > 0) {
        return number;
    }
    *error = QStringLiteral("\"%1\" is no subtitle track: write \"none\" or a track's number "
                            "from 1")
                 .arg(text);
    return -1;
}

} // namespace quarn
