// Which of a file's sound and subtitle tracks an output keeps. The user writes a choice as
// "all", "first" (sound) or "none" (subtitles), or the tracks' numbers counted from 1 among
// the file's tracks of that kind ("1,3"); empty means the default: every track for a container
// that holds several, else the file's default track (or its first).
#pragma once

#include <QList>
#include <QString>

namespace quarn {

enum class TrackKind { Audio, Subtitle };

// One sound or subtitle track of a file, as the media information lists it.
struct TTrackInfo {
    int Number = 0; // counted from 1 among the file's tracks of its kind
    QString Language, Title, Codec;
    bool IsDefault = false, IsForced = false;
    bool IsCommentary = false; // flagged as a commentary
    bool IsText = false;       // a subtitle of text, which can be drawn into the picture
};
// How the windows name a track: "Sound 2: spa \"Director\" (aac, default, commentary)".
QString trackText(const TTrackInfo& track, bool audio);

struct TrackSelection {
    enum Mode { Default, All, First, None, Numbers } mode = Default;
    QList<int> numbers; // counted from 1, in the order written
    QString error;      // non-empty: the text is no choice
};
TrackSelection parseTrackSelection(const QString& text, TrackKind kind);

// One of the file's tracks of a kind, in file order.
struct SourceTrack {
    int index = -1;         // the stream's index in the file
    bool isDefault = false; // flagged as the default track
};

// The tracks kept, as stream indexes in the order they go to the output; the first sound track
// is the one a single-track output keeps. `several`: the container holds several tracks of the
// kind. Numbers beyond the file's tracks are left out.
QList<int> chooseTracks(const QList<SourceTrack>& tracks, const TrackSelection& selection,
                        TrackKind kind, bool several);

// The check marks of a list of the file's `count` tracks for a choice: every track for the
// default, "all" and (sound) an empty choice; "first" the first; numbers theirs.
QList<bool> tickedTracks(const QString& choice, TrackKind kind, int count);
// The choice the check marks make: empty (the default) when every track is ticked, "none" for
// subtitles when none is, else the ticked numbers ("1,3"). Sound with no track ticked keeps
// the default: an output without sound is a setting of its own.
QString trackChoiceText(const QList<bool>& ticked, TrackKind kind);

// The subtitle track drawn into the picture as the user writes it: "none" (0) or the track's
// number from 1. -1 with the reason in *error for any other text.
int parseBurnedSubtitle(const QString& text, QString* error);

} // namespace quarn
