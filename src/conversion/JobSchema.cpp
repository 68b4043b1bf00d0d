/*
 * Builds one static table of JobField rows, each carrying get and set functions generated from a
 * member pointer, and derives every job surface from it by walking that table. The list file goes
 * through recordToJson/recordFromJson, --set and the flags through setJobField/setJobFlag, and
 * --print-options through optionsToJson. Text and JSON are turned into a field's QVariant by
 * switches on FieldType, and jobFieldOwner picks which struct a row's accessors cast their void
 * pointer to. The usage text (synopsis, flag help, option names) is laid out by one word-wrapping
 * helper.
 */
#include "conversion/JobSchema.h"

#include "conversion/TlvFilesRecord.h"
#include "media/TrackChoice.h"

#include <QColor>
#include <QFont>
#include <QJsonValue>
#include <QStringList>

#include <cmath>
#include <limits>
#include <type_traits>

namespace quarn {

namespace {

// ------------------------------------------------------------------------------- accessors

template <typename Owner, auto Member> QVariant get(const void* owner) {
    const auto& v = static_cast<const Owner*>(owner)->*Member;
    using T = std::decay_t<decltype(v)>;
    // bool is tested first because std::is_integral_v<bool> is true; without this branch a flag
    // would come back as a qlonglong and lose its type in the QVariant.
    if constexpr (std::is_same_v<T, bool>) {
        return QVariant(v);
    } else if constexpr (std::is_integral_v<T>) {
        // Every integer width is widened to qlonglong, so callers read any number with toLongLong
        // whatever the member's own type.
        return QVariant(qlonglong(v));
    } else if constexpr (std::is_enum_v<T>) {
        return QVariant(int(v));
    } else {
        return QVariant::fromValue(v);
    }
}

// Returns false only for an integer that does not convert or does not fit the member's type; the
// field is then left untouched. Every other type is always written. Example: an int member given
// 3000000000 fails the max check and stays as it was.
template <typename Owner, auto Member> bool set(void* owner, const QVariant& value) {
    auto& field = static_cast<Owner*>(owner)->*Member;
    using T = std::decay_t<decltype(field)>;
    if constexpr (std::is_same_v<T, bool>) {
        field = value.toBool();
    } else if constexpr (std::is_integral_v<T>) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (!ok || n < qlonglong(std::numeric_limits<T>::min()) ||
            n > qlonglong(std::numeric_limits<T>::max())) {
            return false;
        }
        field = T(n);
    } else if constexpr (std::is_enum_v<T>) {
        // Enums take the int as it stands; any range limit comes from the row's low and high,
        // which setJobField applies.
        field = T(value.toInt());
    } else {
        field = value.value<T>();
    }
    return true;
}

// One row of the table, for a member of `Owner`.
template <typename Owner, auto Member>
JobField row(const char* name, const char* printed, FieldOwner owner, FieldType type,
             const char* sample) {
    // low and high start at the full qlonglong range, so by default only the member's own range in
    // set limits a value; edit() narrows them.
    JobField f{};
    f.name = name;
    f.printed = printed;
    f.owner = owner;
    f.type = type;
    f.sample = sample;
    f.low = std::numeric_limits<qlonglong>::min();
    f.high = std::numeric_limits<qlonglong>::max();
    f.get = &get<Owner, Member>;
    f.set = &set<Owner, Member>;
    return f;
}
// Record rows have no printed name, so optionsToJson never shows them.
template <auto Member> JobField record(const char* name, FieldType type, const char* sample) {
    return row<TlvFilesRecord, Member>(name, nullptr, FieldOwner::Record, type, sample);
}
// A picture edit; --set takes the whole numbers from `low` to `high`.
template <auto Member>
JobField edit(const char* name, FieldType type, const char* sample, qlonglong low = -100000,
              qlonglong high = 100000) {
    // Edit rows are also unprinted; only their low and high differ from the defaults, for example
    // 0 to 100 for the percent positions.
    JobField f = row<JobEdits, Member>(name, nullptr, FieldOwner::Edits, type, sample);
    f.low = low;
    f.high = high;
    return f;
}
template <auto Member>
JobField input(const char* name, const char* printed, FieldType type, const char* sample) {
    return row<TInputOptions, Member>(name, printed, FieldOwner::Input, type, sample);
}
template <auto Member> JobField output(const char* name, FieldType type, const char* sample) {
    // Output rows print under the same name they are set by.
    return row<TOutputOptions, Member>(name, name, FieldOwner::Output, type, sample);
}
template <auto Member>
JobField choice(const char* name, FieldType type, const char* sample, const char* flag,
                const char* flagValue, const char* flagHelp,
                QVariant (*parse)(const QString&, QString*)) {
    // Choice rows are both printed and kept in the list file, because inListFile and inOptions
    // both accept FieldOwner::Choices.
    JobField f = row<TJobChoices, Member>(name, name, FieldOwner::Choices, type, sample);
    f.flag = flag;
    f.flagValue = flagValue;
    f.flagHelp = flagHelp;
    f.parse = parse;
    return f;
}

// Only validates: on success the user's text itself is stored, not the parsed selection. On
// failure the returned invalid QVariant goes with a non-empty error, which setJobField returns as
// it stands.
QVariant tracks(const QString& text, TrackKind kind, QString* error) {
    *error = parseTrackSelection(text, kind).error;
    return error->isEmpty() ? QVariant(text) : QVariant();
}
QVariant audioTracks(const QString& text, QString* error) {
    return tracks(text, TrackKind::Audio, error);
}
QVariant subtitleTracks(const QString& text, QString* error) {
    return tracks(text, TrackKind::Subtitle, error);
}
QVariant drawnSubtitle(const QString& text, QString* error) {
    // A negative track means the text was refused and `error` explains why; a good track is
    // widened to qlonglong so set can range-check it.
    const int track = parseBurnedSubtitle(text, error);
    return track < 0 ? QVariant() : QVariant(qlonglong(track));
}

// Row order is the order of the synopsis, the flag help and the option names. jobField returns the
// first name that matches, so a case-insensitive lookup of "filename" finds the output's FileName
// row.
QList<JobField> makeSchema() {
    using R = TlvFilesRecord;
    using E = JobEdits;
    using I = TInputOptions;
    using O = TOutputOptions;
    using C = TJobChoices;
    using T = FieldType;
    return {
        // The job record.
        record<&R::SelectionIndex>("selectionIndex", T::Integer, "3"),
        record<&R::SourceFile>("source", T::Text, "/films/a.mkv"),
        record<&R::OutputFile>("output", T::Text, "/out/a.mp4"),
        record<&R::DurationSeconds>("durationSeconds", T::Integer, "95"),
        record<&R::TrimStart>("trimStart", T::Integer, "1500000"),
        record<&R::TrimLength>("trimLength", T::Integer, "2000000"),
        record<&R::ZoomMode>("zoom", T::Text, "pan"),
        record<&R::CropTop>("cropTop", T::Integer, "8"),
        record<&R::CropLeft>("cropLeft", T::Integer, "10"),
        record<&R::CropBottom>("cropBottom", T::Integer, "12"),
        record<&R::CropRight>("cropRight", T::Integer, "14"),
        record<&R::PreviewCropTop>("previewCropTop", T::Integer, "4"),
        record<&R::PreviewCropLeft>("previewCropLeft", T::Integer, "5"),
        record<&R::PreviewCropBottom>("previewCropBottom", T::Integer, "6"),
        record<&R::PreviewCropRight>("previewCropRight", T::Integer, "7"),
        edit<&E::WaterText>("waterText", T::Text, "Quarn"),
        edit<&E::WaterFont>("waterFont", T::Font, "DejaVu Sans,14,-1,5,700,0,0,0,0,0"),
        edit<&E::WaterFontColor>("waterFontColor", T::Colour, "#ff102030"),
        edit<&E::WaterTextLeft>("waterTextLeft", T::Integer, "20"),
        edit<&E::WaterTextTop>("waterTextTop", T::Integer, "30"),
        edit<&E::WaterTextLeftPercent>("waterTextLeftPercent", T::Integer, "6", 0, 100),
        edit<&E::WaterTextTopPercent>("waterTextTopPercent", T::Integer, "9", 0, 100),
        edit<&E::WaterImage>("waterImage", T::Text, "/pictures/logo.png"),
        edit<&E::WaterImageLeft>("waterImageLeft", T::Integer, "40"),
        edit<&E::WaterImageTop>("waterImageTop", T::Integer, "50"),
        edit<&E::WaterImageLeftPercent>("waterImageLeftPercent", T::Integer, "12", 0, 100),
        edit<&E::WaterImageTopPercent>("waterImageTopPercent", T::Integer, "15", 0, 100),
        edit<&E::WaterImageAlpha>("waterImageAlpha", T::Integer, "100", 0, 255),
        edit<&E::WaterImageMode>("waterImageMode", T::Integer, "2", bmAlphaBlend, bmMultiply),
        edit<&E::Brightness>("brightness", T::Integer, "300", 0, 512),
        edit<&E::Contrast>("contrast", T::Integer, "-20", -100, 100),
        edit<&E::Saturation>("saturation", T::Integer, "128", 0, 512),
        edit<&E::Exposure>("exposure", T::Integer, "40", -255, 512),
        edit<&E::ProcessText>("processText", T::Flag, "1"),
        edit<&E::ProcessImage>("processImage", T::Flag, "1"),
        // The choices the engine takes as they stand.
        choice<&C::audioTracks>("audioTracks", T::Text, "2,1", "--audio-tracks", "all|first|N,M...",
                                "the sound tracks to keep: all, first, or their numbers from 1 "
                                "(default: all where the container holds several, else the "
                                "default track)",
                                audioTracks),
        choice<&C::subtitleTracks>("subtitleTracks", T::Text, "none", "--subtitles",
                                   "all|none|N,M...",
                                   "the subtitle tracks to keep: all, none, or their numbers "
                                   "(default: all where the container holds subtitles)",
                                   subtitleTracks),
        choice<&C::burnSubtitle>("burnSubtitle", T::Integer, "2", "--burn-subtitle", "N",
                                 "draw the text subtitle track N (from 1) into the picture",
                                 drawnSubtitle),
        // The input options.
        input<&I::FileName>("input", "FileName", T::Text, "/films/b.avi"),
        input<&I::ForcedFormat>("format", "ForcedFormat", T::Text, "mpegts"),
        input<&I::StartOffset>("ss", "StartOffset", T::Integer, "500000"),
        input<&I::DurationLimit>("t", "DurationLimit", T::Integer, "1000000"),
        input<&I::ExtOptions>("ext", "ExtOptions", T::Lines, "vn=1"),
        // The output options.
        output<&O::FileName>("FileName", T::Text, "/out/b.mkv"),
        output<&O::f>("f", T::Text, "matroska"),
        output<&O::acodec>("acodec", T::Text, "libvorbis"),
        output<&O::an>("an", T::Flag, "1"),
        output<&O::vol>("vol", T::Integer, "512"),
        output<&O::ac>("ac", T::Integer, "1"),
        output<&O::ar>("ar", T::Integer, "22050"),
        output<&O::ab>("ab", T::Integer, "96000"),
        output<&O::vcodec>("vcodec", T::Text, "libx264"),
        output<&O::vpre>("vpre", T::Text, "libx264-mp4"),
        output<&O::vn>("vn", T::Flag, "1"),
        output<&O::sn>("sn", T::Flag, "1"),
        output<&O::r>("r", T::Text, "25"),
        output<&O::vb>("vb", T::Integer, "800000"),
        output<&O::crf>("crf", T::Text, "22"),
        output<&O::passes>("passes", T::Integer, "2"),
        output<&O::s>("s", T::Text, "320x240"),
        output<&O::aspect>("aspect", T::Text, "4:3"),
        output<&O::croptop>("croptop", T::Integer, "2"),
        output<&O::cropbottom>("cropbottom", T::Integer, "4"),
        output<&O::cropleft>("cropleft", T::Integer, "6"),
        output<&O::cropright>("cropright", T::Integer, "8"),
        output<&O::vf>("vf", T::Text, "hflip"),
        output<&O::deint>("deint", T::Integer, "1"),
        output<&O::loudness>("loudness", T::Integer, "-16"),
        output<&O::target>("target", T::LowerText, "dvd"),
        output<&O::norm>("norm", T::Norm, "pal"),
        row<O, &O::CustomHook>("hook", "CustomHook", FieldOwner::Output, T::Switch, "identity"),
    };
}

// ------------------------------------------------------------------------------ values

// A text as the field's value; an invalid QVariant when it is none.
QVariant fromText(const JobField& f, const QString& text, const QVariant& current) {
    // The trimmed copy is used only for the parsed types; Text, LowerText, Lines, Font and Colour
    // keep the text exactly as given, blanks included.
    const QString t = text.trimmed();
    switch (f.type) {
    case FieldType::Text:
        return text;
    case FieldType::LowerText:
        return text.toLower();
    case FieldType::Lines: {
        // Lines appends to the current value: "a=1" plus "vn=1" gives "a=1\nvn=1". From JSON
        // `current` is empty, so the text replaces the value instead.
        const QString lines = current.toString();
        return lines.isEmpty() ? text : lines + QLatin1Char('\n') + text;
    }
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case FieldType::Flag: {
        const QString l = t.toLower();
        // Case-insensitive after trimming: " Yes " is true, "OFF" is false, and any other word
        // gives an invalid value.
        for (const char* yes : {"1", "true", "yes", "on"}) {
            if (l == QLatin1String(yes)) {
                return true;
            }
        }
        for (const char* no : {"0", "false", "no", "off"}) {
            if (l == QLatin1String(no)) {
                return false;
            }
        }
        return {};
    }
    case FieldType::Switch:
        // A Switch never fails to parse: "identity" turns it on, while "", "0" and any case of
        // "off" turn it off.
        return !t.isEmpty() && t != QLatin1String("0") && t.toLower() != QLatin1String("off");
    case FieldType::Norm: {
        const QString l = t.toLower();
        if (l == QLatin1String("pal")) {
            return int(TTargetNorm::PAL);
        }
        if (l == QLatin1String("ntsc")) {
            return int(TTargetNorm::NTSC);
        }
        // An empty norm is read as Auto, so clearing it is accepted.
        if (l == QLatin1String("auto") || l.isEmpty()) {
            return int(TTargetNorm::Auto);
        }
        return {};
    }
    case FieldType::Font: {
        QFont font;
        return font.fromString(text) ? QVariant::fromValue(font) : QVariant();
    }
    case FieldType::Colour: {
        const QColor colour(text);
        return colour.isValid() ? QVariant::fromValue(colour) : QVariant();
    }
    }
    // Only reached for a type value outside the enumerators handled above.
    return {};
}

QString normText(int norm) {
    // Any int other than PAL or NTSC prints as "auto", the same word fromText reads back as Auto.
    return TTargetNorm(norm) == TTargetNorm::PAL    ? QStringLiteral("pal")
           : TTargetNorm(norm) == TTargetNorm::NTSC ? QStringLiteral("ntsc")
                                                    : QStringLiteral("auto");
}

// The value as the list file and --print-options write it.
QJsonValue toJson(const JobField& f, const QVariant& v) {
    switch (f.type) {
    case FieldType::Integer:
        // Numbers are written as JSON doubles, which is why fromJson accepts only whole values it
        // can hold exactly.
        return qint64(v.toLongLong());
    case FieldType::Flag:
    case FieldType::Switch:
        return v.toBool();
    case FieldType::Norm:
        return normText(v.toInt());
    case FieldType::Font:
        return v.value<QFont>().toString();
    case FieldType::Colour:
        // HexArgb writes #AARRGGBB, which the Colour branch of fromText reads back through
        // QColor(text).
        return v.value<QColor>().name(QColor::HexArgb);
    default:
        return v.toString();
    }
}

// A JSON value as the field's value; an invalid QVariant for a wrong type or value.
QVariant fromJson(const JobField& f, const QJsonValue& v) {
    switch (f.type) {
    case FieldType::Integer: {
        // A non-number gets NaN, and trunc(NaN) != NaN rejects it along with the isDouble check.
        // Example: 95 is accepted, while 1.5 and the string "95" are refused.
        const double d = v.toDouble(std::nan(""));
        // Whole numbers only, and only those a double holds exactly.
        if (!v.isDouble() || std::trunc(d) != d || std::fabs(d) > 9007199254740992.0) {
            return {};
        }
        return qlonglong(d);
    }
    case FieldType::Flag:
    case FieldType::Switch:
        return v.isBool() ? QVariant(v.toBool()) : QVariant();
    default:
        // All other types must be JSON strings and go through the text reading with no current
        // value, so a Lines field is replaced rather than appended to.
        return v.isString() ? fromText(f, v.toString(), {}) : QVariant();
    }
}

// Whether --print-options leaves the value out.
bool unset(const JobField& f, const QVariant& v) {
    switch (f.type) {
    case FieldType::Integer:
        // Both -1 and kUnsetTime count as unset, so neither is printed.
        return v.toLongLong() == -1 || v.toLongLong() == kUnsetTime;
    case FieldType::Flag:
    case FieldType::Switch:
        return !v.toBool();
    default:
        return v.toString().isEmpty();
    }
}

// The field set by `flag`; null when none is.
const JobField* jobFlag(const QString& flag) {
    // A linear scan; the first row whose flag matches exactly wins, and rows without a flag are
    // skipped.
    for (const JobField& f : jobSchema()) {
        if (f.flag && flag == QLatin1String(f.flag)) {
            return &f;
        }
    }
    return nullptr;
}

} // namespace

void* jobFieldOwner(const JobField& f, const JobParts& p) {
    switch (f.owner) {
    case FieldOwner::Record:
        return p.record;
    case FieldOwner::Edits:
        // With a record, the edits and choices are that record's own parts reached by static_cast,
        // and p.edits is not used. Without one, Choices fall back to the output options.
        return p.record ? static_cast<JobEdits*>(p.record) : p.edits;
    case FieldOwner::Choices:
        return p.record ? static_cast<TJobChoices*>(p.record) : static_cast<TJobChoices*>(p.output);
    case FieldOwner::Input:
        return p.input;
    case FieldOwner::Output:
        return p.output;
    }
    // Only reached for an owner value outside the enum.
    return nullptr;
}

const QList<JobField>& jobSchema() {
    // A function-local static, built once on first call (initialisation is thread-safe in C++11).
    // Pointers returned by jobField and jobFlag therefore stay valid for the life of the program.
    static const QList<JobField> schema = makeSchema();
    return schema;
}

const JobField* jobField(const QString& name, bool caseSensitive) {
    for (const JobField& f : jobSchema()) {
        // Comparison honours caseSensitive; the first matching row is returned.
        if (name.compare(QLatin1String(f.name),
                         caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
            return &f;
        }
    }
    return nullptr;
}

QJsonObject recordToJson(const TlvFilesRecord& record) {
    QJsonObject o;
    // const_cast only because JobParts holds non-const pointers; this function calls get alone, so
    // the record is not written.
    JobParts parts{const_cast<TlvFilesRecord*>(&record)};
    for (const JobField& f : jobSchema()) {
        // Only Record, Edits and Choices rows go into the list file.
        if (f.inListFile()) {
            o.insert(QLatin1String(f.name), toJson(f, f.get(jobFieldOwner(f, parts))));
        }
    }
    return o;
}

bool recordFromJson(const QJsonObject& object, TlvFilesRecord& record) {
    JobParts parts{&record};
    for (const JobField& f : jobSchema()) {
        if (!f.inListFile()) {
            continue;
        }
        const QJsonValue v = object.value(QLatin1String(f.name));
        // Missing, or an empty font or colour: the default stays.
        const bool look = f.type == FieldType::Font || f.type == FieldType::Colour;
        // An empty font or colour string would read as invalid (QFont::fromString and QColor both
        // refuse ""), which would fail the whole load, so it keeps the default instead.
        if (v.isUndefined() || (look && v == QJsonValue(QString()))) {
            continue;
        }
        const QVariant value = fromJson(f, v);
        // Stops at the first bad field. Fields handled before it have already been written, so the
        // record may be left partly updated when this returns false.
        if (!value.isValid() || !f.set(jobFieldOwner(f, parts), value)) {
            return false;
        }
    }
    return true;
}

QString setJobField(const QString& name, const QString& text, JobParts parts) {
    const JobField* f = jobField(name.trimmed());
    // A field whose part is not given has a null owner and gets the same "Unknown option" text as
    // a name that does not exist, for example a record field under setOptionByName.
    void* owner = f ? jobFieldOwner(*f, parts) : nullptr;
    if (!owner) {
        return QStringLiteral("Unknown option '%1'").arg(name.trimmed());
    }
    QString problem;
    // The current value is passed so a Lines field appends. problem is set only by a row's own
    // parse; the type readings signal failure with an invalid QVariant alone.
    const QVariant value = f->parse ? f->parse(text, &problem) : fromText(*f, text, f->get(owner));
    if (!problem.isEmpty()) {
        return problem;
    }
    // Ranges apply to Integer fields only. Example: waterTextLeftPercent "150" is above high
    // (100), so the "Invalid value" text comes back and nothing is set.
    const bool inRange = f->type != FieldType::Integer ||
                         (value.toLongLong() >= f->low && value.toLongLong() <= f->high);
    if (!value.isValid() || !inRange || !f->set(owner, value)) {
        return QStringLiteral("Invalid value '%1' for option '%2'").arg(text, name.trimmed());
    }
    return {};
}

QString setJobFlag(const QString& flag, const QString& text, JobParts parts) {
    const JobField* f = jobFlag(flag);
    if (!f) {
        return QStringLiteral("unknown option %1").arg(flag);
    }
    const QString error = setJobField(QLatin1String(f->name), text, parts);
    // The error is prefixed with the flag, as in "--burn-subtitle: Invalid value 'x' for option
    // 'burnSubtitle'".
    return error.isEmpty() ? error : flag + QStringLiteral(": ") + error;
}

bool isJobFlag(const QString& flag) {
    return jobFlag(flag) != nullptr;
}

QJsonObject optionsToJson(const TInputOptions& input, const TOutputOptions& output) {
    QJsonObject in;
    QJsonObject out;
    // No record is given, so Choices are read from the output options and Record and Edits rows
    // have no owner.
    JobParts parts{nullptr, const_cast<TInputOptions*>(&input),
                   const_cast<TOutputOptions*>(&output)};
    for (const JobField& f : jobSchema()) {
        // Record and Edits rows have a null printed name and are skipped here.
        if (!f.printed || !f.inOptions()) {
            continue;
        }
        const QVariant v = f.get(jobFieldOwner(f, parts));
        // The norm belongs to a disc target.
        if (f.type == FieldType::Norm ? output.target.isEmpty() : unset(f, v)) {
            continue;
        }
        (f.owner == FieldOwner::Input ? in : out).insert(QLatin1String(f.printed), toJson(f, v));
    }
    return {{"input", in}, {"output", out}};
}

namespace {

// The words of `text` in lines of at most `width` characters, each after `indent` blanks; the
// first line after `first` instead.
QString wrapped(const QString& first, const QString& text, int indent, int width) {
    // lineStart marks where the current line begins in `out`, so the first line's length includes
    // `first` and later lines include their indent.
    QString out = first;
    qsizetype lineStart = 0;
    bool lineEmpty = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A break comes only after a line already holds a word, so a single word longer than
        // `width` still goes out on its own line. Example with width 70: a line of 66 characters
        // and a 5-letter word gives 66+1+5=72, so the word starts a new indented line.
        if (!lineEmpty && out.size() - lineStart + 1 + word.size() > width) {
            out += QLatin1Char('\n');
            lineStart = out.size();
            out += QString(indent, QLatin1Char(' '));
            lineEmpty = true;
        }
        out += (lineEmpty ? QString() : QStringLiteral(" ")) + word;
        lineEmpty = false;
    }
    return out;
}

} // namespace

QString jobFlagsSynopsis() {
    QStringList parts;
    for (const JobField& f : jobSchema()) {
        if (f.flag) {
            // Each flag and its value placeholder are bracketed, as in "[--burn-subtitle N]".
            parts << QStringLiteral("[%1 %2]").arg(QLatin1String(f.flag),
                                                   QLatin1String(f.flagValue));
        }
    }
    // It follows the 20 blanks of the usage line's second line.
    return wrapped({}, parts.join(QLatin1Char(' ')), 20, 70);
}

QString jobFlagsHelp() {
    QString help;
    for (const JobField& f : jobSchema()) {
        if (!f.flag) {
            continue;
        }
        // The help starts in column 22, on the flag's own line when the flag leaves room.
        QString head =
            QStringLiteral("  %1 %2").arg(QLatin1String(f.flag), QLatin1String(f.flagValue));
        // A head under 21 characters is padded to 22 so its help starts in column 22 on the same
        // line; a longer head, such as "  --audio-tracks all|first|N,M...", is followed by a line
        // break and 22 blanks.
        head = head.size() < 21 ? head.leftJustified(22)
                                : head + QLatin1Char('\n') + QString(22, QLatin1Char(' '));
        // The index just past the last newline, or 0 when there is none; the text after it is
        // handed to wrapped as `first` so the line widths are measured from that line's start.
        const qsizetype lastLine = head.lastIndexOf(QLatin1Char('\n')) + 1;
        help += head.left(lastLine) +
                wrapped(head.mid(lastLine), QLatin1String(f.flagHelp), 22, 90) + QLatin1Char('\n');
    }
    return help;
}

QString optionNames() {
    QStringList names;
    for (const JobField& f : jobSchema()) {
        // The files are -i and -o.
        if (f.inOptions() && QLatin1String(f.printed) != QLatin1String("FileName")) {
            names << QLatin1String(f.name);
        }
    }
    return wrapped({}, names.join(QLatin1Char(' ')), 2, 88);
}

QString setOptionByName(const QString& name, const QString& value, TInputOptions& in,
                        TOutputOptions& out) {
    // With no record, the choices are written into the output options, and record or edit fields
    // come back as unknown options.
    return setJobField(name, value, {nullptr, &in, &out});
}

} // namespace quarn
