#include "conversion/ListFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace quarn {

namespace {

// A row converted with losses is kept as "finished" with "losses": true, which a list reader
// that does not know losses still takes.
const char* const OutcomeNames[] = {"", "finished", "failed", "stopped", "notConverted", "missing"};

// Reads the values of one JSON object into typed fields. A missing key leaves the field as it
// is (its default); a key of the wrong type or out of range marks the whole text as damaged.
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
    template <typename Int> void number(const char* key, Int& field) {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined()) {
            return;
        }
        const double d = v.toDouble(std::nan(""));
        // Whole numbers only, and only those a double holds exactly.
        if (!v.isDouble() || std::trunc(d) != d || d < double(std::numeric_limits<Int>::min()) ||
            d > double(std::numeric_limits<Int>::max()) || std::fabs(d) > 9007199254740992.0) {
            m_ok = false;
            return;
        }
        field = Int(d);
    }

private:
    QJsonObject m_object;
    bool& m_ok;
};

QJsonObject recordToJson(const TlvFilesRecord& r) {
    QJsonObject o;
    o.insert("selectionIndex", r.SelectionIndex);
    o.insert("source", r.SourceFile);
    o.insert("output", r.OutputFile);
    o.insert("durationSeconds", r.DurationSeconds);
    o.insert("trimStart", double(r.TrimStart));
    o.insert("trimLength", double(r.TrimLength));
    o.insert("zoom", r.ZoomMode);
    o.insert("cropTop", r.CropTop);
    o.insert("cropLeft", r.CropLeft);
    o.insert("cropBottom", r.CropBottom);
    o.insert("cropRight", r.CropRight);
    o.insert("previewCropTop", r.PreviewCropTop);
    o.insert("previewCropLeft", r.PreviewCropLeft);
    o.insert("previewCropBottom", r.PreviewCropBottom);
    o.insert("previewCropRight", r.PreviewCropRight);
    o.insert("waterText", r.WaterText);
    o.insert("waterFont", r.WaterFont.toString());
    o.insert("waterFontColor", r.WaterFontColor.name(QColor::HexArgb));
    o.insert("waterTextLeft", r.WaterTextLeft);
    o.insert("waterTextTop", r.WaterTextTop);
    o.insert("waterTextLeftPercent", r.WaterTextLeftPercent);
    o.insert("waterTextTopPercent", r.WaterTextTopPercent);
    o.insert("waterImage", r.WaterImage);
    o.insert("waterImageLeft", r.WaterImageLeft);
    o.insert("waterImageTop", r.WaterImageTop);
    o.insert("waterImageLeftPercent", r.WaterImageLeftPercent);
    o.insert("waterImageTopPercent", r.WaterImageTopPercent);
    o.insert("waterImageAlpha", r.WaterImageAlpha);
    o.insert("waterImageMode", r.WaterImageMode);
    o.insert("brightness", r.Brightness);
    o.insert("contrast", r.Contrast);
    o.insert("saturation", r.Saturation);
    o.insert("exposure", r.Exposure);
    o.insert("processText", r.ProcessText);
    o.insert("processImage", r.ProcessImage);
    o.insert("audioTracks", r.AudioTracks);
    o.insert("subtitleTracks", r.SubtitleTracks);
    o.insert("burnSubtitle", r.BurnSubtitle);
    return o;
}

bool recordFromJson(const QJsonObject& o, TlvFilesRecord& r) {
    bool ok = true;
    Reader in(o, ok);
    in.number("selectionIndex", r.SelectionIndex);
    in.text("source", r.SourceFile);
    in.text("output", r.OutputFile);
    in.number("durationSeconds", r.DurationSeconds);
    in.number("trimStart", r.TrimStart);
    in.number("trimLength", r.TrimLength);
    in.text("zoom", r.ZoomMode);
    in.number("cropTop", r.CropTop);
    in.number("cropLeft", r.CropLeft);
    in.number("cropBottom", r.CropBottom);
    in.number("cropRight", r.CropRight);
    in.number("previewCropTop", r.PreviewCropTop);
    in.number("previewCropLeft", r.PreviewCropLeft);
    in.number("previewCropBottom", r.PreviewCropBottom);
    in.number("previewCropRight", r.PreviewCropRight);
    in.text("waterText", r.WaterText);
    QString font;
    in.text("waterFont", font);
    if (!font.isEmpty() && !r.WaterFont.fromString(font)) {
        ok = false;
    }
    QString colour;
    in.text("waterFontColor", colour);
    if (!colour.isEmpty()) {
        r.WaterFontColor = QColor(colour);
        ok = ok && r.WaterFontColor.isValid();
    }
    in.number("waterTextLeft", r.WaterTextLeft);
    in.number("waterTextTop", r.WaterTextTop);
    in.number("waterTextLeftPercent", r.WaterTextLeftPercent);
    in.number("waterTextTopPercent", r.WaterTextTopPercent);
    in.text("waterImage", r.WaterImage);
    in.number("waterImageLeft", r.WaterImageLeft);
    in.number("waterImageTop", r.WaterImageTop);
    in.number("waterImageLeftPercent", r.WaterImageLeftPercent);
    in.number("waterImageTopPercent", r.WaterImageTopPercent);
    in.number("waterImageAlpha", r.WaterImageAlpha);
    in.number("waterImageMode", r.WaterImageMode);
    in.number("brightness", r.Brightness);
    in.number("contrast", r.Contrast);
    in.number("saturation", r.Saturation);
    in.number("exposure", r.Exposure);
    in.flag("processText", r.ProcessText);
    in.flag("processImage", r.ProcessImage);
    in.text("audioTracks", r.AudioTracks);
    in.text("subtitleTracks", r.SubtitleTracks);
    in.number("burnSubtitle", r.BurnSubtitle);
    return ok && !r.SourceFile.isEmpty();
}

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
    const QString damaged = QStringLiteral("it is damaged");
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
        return {{}, QStringLiteral("it was written by a newer version of the program")};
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
        bool ok = recordFromJson(o.value("job").toObject(), e.record);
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
        if (!exists(e.record.SourceFile)) {
            e.outcome = RowOutcome::Missing;
            e.errorText = QStringLiteral("The file no longer exists");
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

ListLoad readListFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    QString problem;
    ListParse parse;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        parse = listFromJson(file.readAll());
        file.close();
        problem = parse.problem;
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
        if (!QFileInfo::exists(name) && QFile::rename(path, name)) {
            load.keptAs = name;
            break;
        }
    }
    load.problem = QStringLiteral("The list of files could not be restored: %1.\nThe file was "
                                  "kept as %2.")
                       .arg(problem, load.keptAs);
    return load;
}

} // namespace quarn
