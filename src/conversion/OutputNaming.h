// Output naming: folder from OutPutDir + the source's name without its extension + "_(new)"
// + suffix, or "_(new_n)" + suffix with the first free n. A name is taken when a file of
// that name exists or when it was already given to another task of the same batch.
// UI thread (reads and may write the settings file).
#pragma once

#include "media/MediaEvents.h"

#include <QSet>
#include <QString>

#include <functional>

namespace quarn {

class IniFile;

// `taken` holds full paths already handed out (compared exactly); the new name is added to it.
// `warn` receives the folder rule's warning when OutPutDir cannot be created.
QString outputFileName(IniFile& settings, const QString& sourcePath, const QString& suffix,
                       QSet<QString>* taken, const std::function<void(const QString&)>& warn);

// The same naming in `folder` as it stands, creating nothing and warning of nothing: the name
// the next Start gives, which the list shows before it.
QString nextOutputName(QString folder, const QString& sourcePath, const QString& suffix,
                       QSet<QString>* taken);

// The name a task writes while it runs, beside the final one and with the same extension, so
// that a stopped or failed conversion never leaves a file that looks finished.
QString temporaryOutputName(const QString& finalName);

// Moves a finished temporary file to its final name, or to the first free "_(new_n)" variant
// of it when a file of that name appeared meanwhile; never overwrites. Returns the name used,
// empty when the move failed.
QString commitOutputFile(const QString& temporaryName, const QString& finalName);

// Removes the temporary files of finalName's naming (temporaryOutputName and its numbered
// variants) that no running conversion holds: what a killed run left behind. The file `keep`
// (the conversion's source, which might be such a leftover given back to the converter) is
// never removed. Returns how many were removed.
int removeLeftoverOutputs(const QString& finalName, const QString& keep = QString());

// One conversion's output while it is written, shared by the window's batches and both modes
// of the command line. The constructor removes leftovers of earlier killed runs, then creates
// the hidden temporary file beside the final name and holds a lock on it for as long as this
// object lives, which is how another run tells a file being written from a leftover. The
// engine writes the file under temporaryName(); commit() moves it to the final name; without
// a commit the destructor (or discard()) removes it, so a failed or stopped conversion never
// leaves a file that looks finished. Used on the thread that plans the conversion (the UI
// thread, or the command line's main thread), after the engine has closed the file; only
// create() runs on the task's own thread, before the engine opens it.
class TemporaryOutput {
public:
    enum class Replace {
        FreeName,  // a file that appeared under the final name meanwhile gets "_(new_n)"
        Overwrite, // an existing final file is replaced in one step
        Never      // an existing final file makes the commit fail
    };

    // source: the conversion's input, spared by the sweep for leftovers.
    TemporaryOutput(QString finalName, const QString& source);
    // A file created only when its conversion begins (create()), so that a batch leaves no
    // file beside the rows it has not reached: the name is chosen now, free of the files that
    // exist and of `reserved` (the names chosen for the batch's other tasks), and added to it.
    TemporaryOutput(QString finalName, const QString& source, QSet<QString>* reserved);
    // Removes leftovers of killed runs, then creates and locks the chosen file. Once, on any
    // one thread (the task's worker), before the engine opens temporaryName(); false with
    // error() set when it failed.
    bool create();
    ~TemporaryOutput();
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    // False when the temporary file could not be created (error() says why); the engine then
    // fails on its own when it opens temporaryName().
    bool isOpen() const { return m_fd >= 0; }
    QString error() const { return m_error; }
    // The kind of that failure, from the system's error number; None when there was none.
    TErrorKind errorKind() const { return m_errorKind; }
    const QString& temporaryName() const { return m_temporary; }

    // Moves the written file to its final name. Returns the name used; empty when the move
    // failed, error() then says why and the temporary file is removed, or, when its folder no
    // longer lets it be removed, names the file kept and its folder.
    QString commit(Replace how);
    // Removes the temporary file; done by the destructor when there was no commit.
    void discard();
    // An engine message about the file with the temporary name replaced by the final one.
    QString userText(const QString& engineText) const;

private:
    void release();

    bool open(bool nextFree);

    QString m_final;
    QString m_source;
    QString m_temporary;
    QString m_error;
    TErrorKind m_errorKind = TErrorKind::None;
    int m_fd = -1;
};

} // namespace quarn
