// The job schema: every user-facing field of a row's job, declared once. A field lives in the
// job record (TlvFilesRecord), in its picture edits (JobEdits, which the conversion hook
// draws), in the choices the engine takes as they stand (TJobChoices, held by the record and by
// the output options), or in the input or output options. The list
// file's JSON, quarnconvert's --set, its flags and usage text, and --print-options are all
// derived from this table, so a new field is one row here plus the engine's use of it and the
// window that edits it.
// Pure functions; any thread.
#pragma once

#include "effects/JobEdits.h"
#include "media/Options.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

namespace quarn {

struct TlvFilesRecord;

// Which value a field holds, and so how it reads from text and from JSON.
enum class FieldType {
    Text,
    LowerText, // stored in lower case
    Lines,     // each value given adds a line
    Integer,   // a whole number within the range of its member
    Flag,      // 1/0, true/false, yes/no, on/off; a JSON boolean
    Switch,    // on for any text but "", "0" and "off" (the hook's name turns it on)
    Norm,      // auto, pal or ntsc
    Font,      // QFont::toString()
    Colour,    // #AARRGGBB
};

// Which part of a job holds the field.
enum class FieldOwner { Record, Edits, Choices, Input, Output };

struct JobField {
    const char* name;    // in the list file and for --set
    const char* printed; // in --print-options (null: not printed)
    FieldOwner owner;
    FieldType type;
    // The command-line flag that sets it in both of quarnconvert's modes ("--subtitles"), its
    // value and its line of help; null when it has none.
    const char* flag;
    const char* flagValue;
    const char* flagHelp;
    // Reads a text as --set and the flag write it, when the field has words of its own
    // ("none"): the value, or an invalid QVariant with `error` set. Null: the type's reading.
    QVariant (*parse)(const QString& text, QString* error);
    // A value unlike the default, as --set writes it (the table's tests use it).
    const char* sample;
    // The whole numbers --set and the flags take (a list file is held to the member's range).
    qlonglong low;
    qlonglong high;
    // The value as the owner holds it (numbers as qlonglong), and back; set is false for a
    // value outside the member's range.
    QVariant (*get)(const void* owner);
    bool (*set)(void* owner, const QVariant& value);

    bool inListFile() const {
        return owner == FieldOwner::Record || owner == FieldOwner::Edits ||
               owner == FieldOwner::Choices;
    }
    bool inOptions() const { return owner == FieldOwner::Choices || !inListFile(); }
};

const QList<JobField>& jobSchema();
// The field `name` (exact spelling, or any spelling with `caseSensitive` false); null when
// there is none.
const JobField* jobField(const QString& name, bool caseSensitive = true);

// The parts of one job a surface works on; null parts are left alone. The edits and the
// choices are read from the record when there is one, else from `edits` and the output options.
struct JobParts {
    TlvFilesRecord* record = nullptr;
    TInputOptions* input = nullptr;
    TOutputOptions* output = nullptr;
    JobEdits* edits = nullptr;
};

// Where the field lives in `parts`, for its get and set; null when that part is not given.
void* jobFieldOwner(const JobField& field, const JobParts& parts);

// The record's fields (its own and its choices) as the list file's "job" object, and back. A
// missing key leaves the field as it is; false when a key has the wrong type or a value out of
// range.
QJsonObject recordToJson(const TlvFilesRecord& record);
bool recordFromJson(const QJsonObject& object, TlvFilesRecord& record);

// Sets field `name` of the parts from text, as --set and the flags write it. Returns an error
// text, empty on success: an unknown name, or one whose part is not given, a value of the wrong
// type, or one the field's check refuses.
QString setJobField(const QString& name, const QString& text, JobParts parts);
// The same for a field found by its flag ("--burn-subtitle"); the error begins with the flag.
QString setJobFlag(const QString& flag, const QString& text, JobParts parts);
// True for a flag of the schema.
bool isJobFlag(const QString& flag);

// The option sets as --print-options shows them: {"input": …, "output": …}, unset fields left
// out (empty texts, -1 and unset times, false flags, the norm without a target).
QJsonObject optionsToJson(const TInputOptions& input, const TOutputOptions& output);

// For quarnconvert's usage text, in lines of at most about 90 characters: "[--audio-tracks
// all|first|N,M...] …" (its later lines indented 20 blanks), the flags' help lines, and the
// --set names of the option sets (later lines indented 2).
QString jobFlagsSynopsis();
QString jobFlagsHelp();
QString optionNames();

// Sets one input or output option by its --set name (a raw conversion's options).
QString setOptionByName(const QString& name, const QString& value, TInputOptions& in,
                        TOutputOptions& out);

} // namespace quarn
