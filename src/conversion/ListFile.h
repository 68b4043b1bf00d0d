// The media list kept on disk, so that an exit, a crash or a power cut never loses it: the rows
// in order with their check marks, job records (trim, crop, watermark, effects) and states, in
// a JSON file of its own beside the settings file, replaced atomically at every change.
// Any thread (pure functions and file access; the window decides when to call them).
#pragma once

#include "conversion/TlvFilesRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace quarn {

// How a row's last conversion ended, as its "Progress" cell tells it; Missing: the source file
// was gone when the list came back.
// WithLosses: converted as far as a damaged source allowed, its error text telling what was
// lost.
enum class RowOutcome { None, Finished, Failed, Stopped, NotConverted, Missing, WithLosses };

// The version written in every list file; a file with a higher one is not read.
inline constexpr int ListFormatVersion = 1;

// One row as the list file keeps it.
struct ListEntry {
    TlvFilesRecord record; // the job; its SourceFile is the row's caption
    QString length;        // the "Length" and "Trimmed Length" cells, whole seconds
    QString trimmedLength;
    QString destination; // the output file name the row shows
    bool checked = true;
    RowOutcome outcome = RowOutcome::None;
    QString errorText;       // why the row failed (or is missing), or what its conversion lost
    bool converting = false; // its conversion had begun and not ended when the list was written
};

QByteArray listToJson(const QList<ListEntry>& rows);

struct ListParse {
    QList<ListEntry> rows;
    // Empty when the text was read; otherwise why it was not (no row is then returned).
    QString problem;
};
ListParse listFromJson(const QByteArray& text);

// The rows as they come back at start: a row that was converting when the list was written
// comes back "Not converted"; a row that was converted (with losses or not) comes back
// unchecked, its outcome kept; a row whose source `exists` no longer finds comes back Missing
// and unchecked, its source named in `missing`.
QList<ListEntry> restoredRows(QList<ListEntry> rows,
                              const std::function<bool(const QString&)>& exists,
                              QStringList* missing);

// The list file beside the settings file: "quarnmkvconverter.ini" keeps its list in
// "quarnmkvconverter-list.json".
QString listFilePath(const QString& settingsFile);

// Replaces the list file atomically (temporary file, then rename): a failed write, a full disk
// among them, leaves the previous file as it was. False with `error` set when it failed.
bool writeListFile(const QString& path, const QList<ListEntry>& rows, QString* error);

struct ListLoad {
    QList<ListEntry> rows;
    // Empty when the file was read or does not exist. Otherwise the message for the user: the
    // file could not be read and was kept aside under `keptAs`, never to be overwritten (when
    // it could not be renamed, `keptAs` is the path itself and the list must not be written).
    QString problem;
    QString keptAs;
};
// A list file larger than this is no list the program wrote (a row takes about 2 kB).
inline constexpr qint64 MaxListFileBytes = qint64(8) << 20;

// Reads the list file. A file that cannot be read (damaged, written by a newer version, larger
// than MaxListFileBytes, or no regular file at all: a folder, a pipe, a link to a device or to
// nowhere) is renamed aside, as it is, to "<name>.unreadable-<date and time>" and an empty list
// is returned. Nothing but a regular file is ever opened, so a pipe cannot block the start.
ListLoad readListFile(const QString& path);

} // namespace quarn
