// The program's texts in the user's language: our own translation (compiled in) and Qt's
// (its dialogs' buttons and the like, from Qt's translations folder when installed).
// English is the language the texts are written in; its own translation only gives the plural
// forms of texts that show a count ("%n file(s)" → "1 file", "3 files").
// UI thread only.
#pragma once

#include <QLocale>

namespace quarn {

// Replaces the translations installed by an earlier call with those for `locale`'s languages,
// in its order of preference (the first language we ship a translation for wins; English
// always underneath). Returns the language chosen ("de", "en").
QString installTranslations(const QLocale& locale = QLocale());

} // namespace quarn
