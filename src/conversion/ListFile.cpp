#include "conversion/ListFile.h"

#include "conversion/JobSchema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace quarn {

namespace {

// A row converted with losses is kept as "finished" with "losses": true, which a list reader
// that does not know losses still takes.
const char* const OutcomeNames[] = {"", "finished", "failed", "stopped", "notConverted", "missing"};

// Reads the values of a row's JSON object into typed fields. A missing key leaves the field as
// it is (its default); a key of the wrong type marks the whole text as damaged. The job's own
// fields are read by the job schema.
class Reader {
public:
    Reader(const QJsonObject& object, bool& ok) : m_object(object), m_ok(ok) {}

    void text(const char* key, QString& field) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined()) {
            return;
        }
        if (!v.isString()) {
            m_ok = false;
            return;
        }
        field = v.toString();
    }
    void flag(const char* key, bool& field) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined()) {
            return;
        }
        if (!v.isBool()) {
            m_ok = false;
            return;
        }
        field = v.toBool();
    }

private:
    QJsonObject m_object;
    bool& m_ok;
};

} // namespace

QByteArray listToJson(const QList<ListEntry>& rows) {
    QJsonArray array;
    for (const ListEntry& e : rows) {
        QJsonObject o;
        o.insert("job", recordToJson(e.record));
        o.insert("length", e.length);
        o.insert("trimmedLength", e.trimmedLength);
        o.insert("destination", e.destination);
        o.insert("checked", e.checked);
        const bool lossy = e.outcome == RowOutcome::WithLosses;
        o.insert("state",
                 QLatin1String(OutcomeNames[int(lossy ? RowOutcome::Finished : e.outcome)]));
        if (lossy) {
            o.insert("losses", true);
        }
        o.insert("error", e.errorText);
        o.insert("converting", e.converting);
        array.append(o);
    }
    QJsonObject top;
    top.insert("format", ListFormatVersion);
    top.insert("rows", array);
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

ListParse listFromJson(const QByteArray& text) {
    const QString damaged = QCoreApplication::translate("quarn::ListFile", "it is damaged");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return {{}, damaged};
    }
    const QJsonObject top = doc.object();
    const QJsonValue format = top.value("format");
    if (!format.isDouble() || format.toDouble() < 1 ||
        std::trunc(format.toDouble()) != format.toDouble()) {
        return {{}, damaged};
    }
    if (format.toDouble() > ListFormatVersion) {
        return {{},
                QCoreApplication::translate("quarn::ListFile",
                                            "it was written by a newer version of the program")};
    }
    const QJsonValue rows = top.value("rows");
    if (!rows.isArray()) {
        return {{}, damaged};
    }
    ListParse out;
    for (const QJsonValue& value : rows.toArray()) {
        if (!value.isObject() || !value.toObject().value("job").isObject()) {
            return {{}, damaged};
        }
        const QJsonObject o = value.toObject();
        ListEntry e;
        bool ok =
            recordFromJson(o.value("job").toObject(), e.record) && !e.record.SourceFile.isEmpty();
        Reader in(o, ok);
        in.text("length", e.length);
        in.text("trimmedLength", e.trimmedLength);
        in.text("destination", e.destination);
        in.flag("checked", e.checked);
        in.text("error", e.errorText);
        in.flag("converting", e.converting);
        QString state;
        in.text("state", state);
        bool lossy = false;
        in.flag("losses", lossy);
        int outcome = -1;
        for (int i = 0; i < int(std::size(OutcomeNames)); ++i) {
            if (state == QLatin1String(OutcomeNames[i])) {
                outcome = i;
            }
        }
        if (!ok || outcome < 0) {
            return {{}, damaged};
        }
        e.outcome = RowOutcome(outcome);
        if (lossy && e.outcome == RowOutcome::Finished) {
            e.outcome = RowOutcome::WithLosses;
        }
        out.rows.append(std::move(e));
    }
    return out;
}

QList<ListEntry> restoredRows(QList<ListEntry> rows,
                              const std::function<bool(const QString&)>& exists,
                              QStringList* missing) {
    for (ListEntry& e : rows) {
        if (e.converting) {
            e.converting = false;
            e.outcome = RowOutcome::NotConverted;
            e.errorText.clear();
        }
        if (e.outcome == RowOutcome::Finished || e.outcome == RowOutcome::WithLosses) {
            e.checked = false; // converted already: the next Start goes on with the rest
        }
        if (!exists(e.record.SourceFile)) {
            e.outcome = RowOutcome::Missing;
            e.errorText =
                QCoreApplication::translate("quarn::ListFile", "The file no longer exists");
            e.checked = false;
            if (missing) {
                missing->append(e.record.SourceFile);
            }
        } else if (e.outcome == RowOutcome::Missing) {
            // Back where it was: the row is as it was before the file went.
            e.outcome = RowOutcome::None;
            e.errorText.clear();
        }
    }
    return rows;
}

QString listFilePath(const QString& settingsFile) {
    const QFileInfo info(settingsFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-list.json"));
}

bool writeListFile(const QString& path, const QList<ListEntry>& rows, QString* error) {
    const QByteArray bytes = listToJson(rows);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

namespace {

// Renames the entry at `from` itself, whatever it is (a link, a pipe, a folder): nothing in it
// is read or changed.
bool moveEntry(const QString& from, const QString& to) {
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(),
                            QFile::encodeName(to).toStdString(), error);
    return !error;
}

} // namespace

ListLoad readListFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QString problem;
    ListParse parse;
    QFile file(path);
    // A pipe would wait for a writer for good and a device such as /dev/zero never ends: only
    // a regular file of a bounded size is opened at all.
    if (info.isDir()) {
        problem = QCoreApplication::translate("quarn::ListFile", "it is a folder");
    } else if (!info.exists()) {
        problem = QCoreApplication::translate("quarn::ListFile",
                                              "it is a link to %1, which does not exist")
                      .arg(info.symLinkTarget());
    } else if (!info.isFile()) {
        problem = QCoreApplication::translate("quarn::ListFile", "it is not a regular file");
    } else if (info.size() > MaxListFileBytes) {
        problem = QCoreApplication::translate("quarn::ListFile", "it is larger than %1 MB")
                      .arg(MaxListFileBytes >> 20);
    } else if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        // The file may have grown since it was measured.
        const QByteArray text = file.read(MaxListFileBytes + 1);
        file.close();
        if (text.size() > MaxListFileBytes) {
            problem = QCoreApplication::translate("quarn::ListFile", "it is larger than %1 MB")
                          .arg(MaxListFileBytes >> 20);
        } else {
            parse = listFromJson(text);
            problem = parse.problem;
        }
    }
    if (problem.isEmpty()) {
        return {std::move(parse.rows), {}, {}};
    }
    // Kept aside, never overwritten: the next change writes a new list under the usual name.
    const QString aside = path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    ListLoad load;
    load.keptAs = path;
    for (int n = 0; n < 100; ++n) {
        const QString name = n == 0 ? aside : aside + QStringLiteral("-%1").arg(n);
        if (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink() && moveEntry(path, name)) {
            load.keptAs = name;
            break;
        }
    }
    load.problem =
        QCoreApplication::translate("quarn::ListFile",
                                    "The list of files could not be restored: %1.\nThe file was "
                                    "kept as %2.")
            .arg(problem, load.keptAs);
    return load;
}

} // namespace quarn
