// The label tables: what the parameter editor stores in a user profile section for an entry
// chosen from a catalogue list. nullopt means "the entry matches no row": the caller then
// stores nothing and the key keeps the value it had. Pure functions: any thread.
#pragma once

#include "catalogue/Catalogue.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quarn {

// Video encoder entry (compared in lower case) → paraVideoEncoder ("mpeg-4" → "mpeg4",
// "h265" → "libx265", "av1" → "libsvtav1", "vp9" → "libvpx-vp9").
std::optional<QString> videoEncoderValue(const QString& entry);
// Audio encoder entry (compared in lower case) → paraAudioEncoder ("mp3" → "libmp3lame").
std::optional<QString> audioEncoderValue(const QString& entry);
// Channel entry, compared exactly → paraChannel ("mono 1 channel" → "1").
std::optional<QString> channelValue(const QString& entry);
// Volume entry: the entry without its last character read as a whole percentage from the
// table 25, 50, 75, 100, 125, 150, 175, 200, 250, 300, 350, 400 → percentage × 256 / 100
// ("100%" → "256").
std::optional<QString> volumeValue(const QString& entry);

// What the editor stores for entry `entry` of list `key`: the encoder, channel and volume
// entries through their tables above, every other entry as it is.
std::optional<QString> storedValue(ListKey key, const QString& entry);

// The zoom list: "full", "lbox", "pan" by position; "center" is read but never stored.
inline const QString ZoomFull = QStringLiteral("full");
inline const QString ZoomLetterBox = QStringLiteral("lbox");
inline const QString ZoomPan = QStringLiteral("pan");
inline const QString ZoomCenter = QStringLiteral("center");
// The stored value of zoom entry `index`; nullopt outside 0..2.
std::optional<QString> zoomValue(int index);
// The entry index of a stored zoom value ("full" 0, "lbox" 1, "pan" 2); -1 for anything else,
// "center" included.
int zoomIndex(const QString& value);
// The zoom entries once a profile with a zoom value is loaded, and before that.
QStringList zoomEntries();
QStringList initialZoomEntries();
// The deinterlace list as shown, in the user's language, entry by entry as DeinterlaceEntries
// (which is what is stored).
QStringList deinterlaceCaptions();
// The loudness box's entries for LoudnessValues, in their order, and what each level is for,
// in the user's language.
QStringList loudnessCaptions();
QStringList loudnessUses();

} // namespace quarn
