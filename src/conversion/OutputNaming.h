// Output naming: folder from OutPutDir + the source's name without its extension + "_(new)"
// + suffix, or "_(new_n)" + suffix with the first free n. A name is taken when a file of
// that name exists or when it was already given to another task of the same batch.
// UI thread (reads and may write the settings file).
#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace quarn {

class IniFile;

// `taken` holds full paths already handed out (compared exactly); the new name is added to it.
// `warn` receives the folder rule's warning when OutPutDir cannot be created.
QString outputFileName(IniFile& settings, const QString& sourcePath, const QString& suffix,
                       QSet<QString>* taken, const std::function<void(const QString&)>& warn);

// The name a task writes while it runs, beside the final one and with the same extension, so
// that a stopped or failed conversion never leaves a file that looks finished.
QString temporaryOutputName(const QString& finalName);

// Moves a finished temporary file to its final name, or to the first free "_(new_n)" variant
// of it when a file of that name appeared meanwhile; never overwrites. Returns the name used,
// empty when the move failed.
QString commitOutputFile(const QString& temporaryName, const QString& finalName);

} // namespace quarn
