// The job schema walked field by field: each field, set from its sample text, reaches every
// surface it belongs to (the list file and back, --set in both of quarnconvert's modes, the
// planned task and --print-options), so a field added to the table and forgotten on one of
// them fails here instead of in silence.
#include "conversion/JobSchema.h"
#include "conversion/BatchService.h"
#include "conversion/ListFile.h"
#include "conversion/TlvFilesRecord.h"
#include "core/IniFile.h"
#include "media/LinkedEngine.h"

#include "CommandLine.h"
#include "Fixtures.h"
#include "ProfileMode.h"
#include "TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

// The fields of the record that stay with the row: what the list shows and the editors keep
// for themselves, or (the zoom) what the profile decides at Start.
const QStringList RowOnly{"selectionIndex",        "output",
                          "durationSeconds",       "zoom",
                          "previewCropTop",        "previewCropLeft",
                          "previewCropBottom",     "previewCropRight",
                          "waterTextLeftPercent",  "waterTextTopPercent",
                          "waterImageLeftPercent", "waterImageTopPercent"};

// Sets the field to its sample; returns the value it then holds.
QVariant sampleValue(const JobField& f, JobParts parts) {
    EXPECT_EQ(setJobField(QLatin1String(f.name), QLatin1String(f.sample), parts), QString());
    return f.get(jobFieldOwner(f, parts));
}

// The text a list-file or printed JSON value shows, for comparing with a sample.
QString jsonText(const QJsonValue& v) {
    if (v.isBool()) {
        return v.toBool() ? "1" : "0";
    }
    if (v.isDouble()) {
        return QString::number(qint64(v.toDouble()));
    }
    return v.toString();
}

} // namespace

TEST(JobSchema, EveryFieldHasOneNameAndASampleUnlikeItsDefault) {
    QSet<QString> names;
    for (const JobField& f : jobSchema()) {
        SCOPED_TRACE(f.name);
        EXPECT_FALSE(names.contains(f.name)) << "two fields are called " << f.name;
        names.insert(f.name);
        TlvFilesRecord record;
        TInputOptions in;
        TOutputOptions out;
        const JobParts parts{f.inListFile() ? &record : nullptr, &in, &out};
        const QVariant before = f.get(jobFieldOwner(f, parts));
        EXPECT_NE(sampleValue(f, parts), before) << "the sample does not change the field";
    }
}

TEST(JobSchema, TheListFileKeepsEveryFieldOfTheRecord) {
    for (const JobField& f : jobSchema()) {
        if (!f.inListFile()) {
            continue;
        }
        SCOPED_TRACE(f.name);
        ListEntry entry;
        entry.record.SourceFile = "/films/a.mkv";
        const QVariant value = sampleValue(f, {&entry.record});
        const ListParse back = listFromJson(listToJson({entry}));
        ASSERT_TRUE(back.problem.isEmpty()) << back.problem.toStdString();
        ASSERT_EQ(back.rows.size(), 1);
        TlvFilesRecord read = back.rows[0].record;
        EXPECT_EQ(f.get(jobFieldOwner(f, {&read})), value);
        // Nothing else moved.
        EXPECT_EQ(recordToJson(read), recordToJson(entry.record));
    }
}

TEST(JobSchema, WrongTypesAndValuesOutOfRangeMarkTheListFileDamaged) {
    const struct {
        const char* key;
        QJsonValue value;
    } cases[] = {
        {"brightness", QJsonValue("300")},
        {"brightness", QJsonValue(2.5)},
        {"brightness", QJsonValue(4294967296.0)},
        {"trimStart", QJsonValue(1e300)},
        {"processText", QJsonValue(1)},
        {"waterText", QJsonValue(3)},
        {"waterFontColor", QJsonValue("no colour")},
        {"burnSubtitle", QJsonValue("2")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        TlvFilesRecord record;
        QJsonObject o = recordToJson(record);
        o.insert(QLatin1String(c.key), c.value);
        EXPECT_FALSE(recordFromJson(o, record));
    }
}

// --set in the raw mode reaches the option sets and --print-options shows it; in the profile
// mode it reaches the job every file starts from. The flags do the same in both modes.
TEST(JobSchema, SetReachesEveryFieldInBothModes) {
    for (const JobField& f : jobSchema()) {
        SCOPED_TRACE(f.name);
        const QString set = QStringLiteral("%1=%2").arg(f.name, f.sample);
        if (f.inOptions() && f.owner != FieldOwner::Input &&
            QLatin1String(f.name) != QLatin1String("FileName")) {
            QStringList args{"-i", "a", "-o", "b", "--set", set};
            if (f.type == FieldType::Norm) {
                args << "--set"
                     << "target=dvd"; // a norm belongs to a disc target
            }
            const cli::CommandLine raw = cli::parseCommandLine(args);
            ASSERT_TRUE(raw.error.isEmpty()) << raw.error.toStdString();
            TOutputOptions expected;
            TInputOptions in;
            const QVariant value = sampleValue(f, {nullptr, &in, &expected});
            const QJsonObject printed = optionsToJson(raw.input, raw.output)["output"].toObject();
            EXPECT_EQ(jsonText(printed[QLatin1String(f.printed)]),
                      f.type == FieldType::Switch ? "1"
                      : f.type == FieldType::Norm ? QString(f.sample)
                                                  : jsonText(QJsonValue::fromVariant(value)));
        }
        if (f.inListFile()) {
            const cli::ProfileCommandLine profile =
                cli::parseProfileCommandLine({"--profile", "103", "--set", set, "a.mkv"});
            ASSERT_TRUE(profile.error.isEmpty()) << profile.error.toStdString();
            TlvFilesRecord expected;
            sampleValue(f, {&expected});
            EXPECT_EQ(recordToJson(profile.job), recordToJson(expected));
        }
        if (f.flag) {
            const cli::CommandLine raw =
                cli::parseCommandLine({"-i", "a", "-o", "b", f.flag, f.sample});
            ASSERT_TRUE(raw.error.isEmpty()) << raw.error.toStdString();
            const cli::ProfileCommandLine profile =
                cli::parseProfileCommandLine({"--profile", "103", f.flag, f.sample, "a.mkv"});
            ASSERT_TRUE(profile.error.isEmpty()) << profile.error.toStdString();
            const QString printed = jsonText(
                optionsToJson(raw.input, raw.output)["output"].toObject()[QLatin1String(f.name)]);
            EXPECT_EQ(printed, jsonText(recordToJson(profile.job)[QLatin1String(f.name)]));
            EXPECT_EQ(printed, f.sample);
        }
    }
    // Texts a field cannot take are refused with its name or its flag.
    TInputOptions in;
    TOutputOptions out;
    EXPECT_EQ(setOptionByName("vol", "loud", in, out), "Invalid value 'loud' for option 'vol'");
    EXPECT_EQ(setOptionByName("vol", "99999999999", in, out),
              "Invalid value '99999999999' for option 'vol'");
    EXPECT_EQ(setOptionByName("volume", "2", in, out), "Unknown option 'volume'");
}

// Every field of the record either reaches the planned task (the option sets, the edits the
// hook draws) or is named as staying with the row.
TEST(JobSchema, EveryRecordFieldReachesThePlannedTaskOrStaysWithTheRow) {
    test::TempDir dir;
    IniFile settings(dir.file("settings.ini"));
    settings.writeString("settings", "OutPutDir", dir.file("out"));
    BatchService batch(linkedEngine(), settings);
    ConversionProfile profile;
    profile.format = "mkv";
    profile.extension = "mkv";
    profile.override(ParaZoomKey, "full"); // the crop goes to the option sets as it stands
    profile.para = {{"paraVideoEncoder", "mpeg4"},
                    {"paraAudioEncoder", "libvorbis"},
                    {"paraVideoSize", "320x240"}};
    const auto plan = [&](TlvFilesRecord job) {
        QSet<QString> taken;
        return batch.plan(0, job, profile, taken, {}, {});
    };
    TlvFilesRecord plain;
    plain.SourceFile = fixtures::h264AacMp4();
    const PlannedTask base = plan(plain);

    for (const JobField& f : jobSchema()) {
        if (!f.inListFile() || RowOnly.contains(f.name)) {
            continue;
        }
        SCOPED_TRACE(f.name);
        TlvFilesRecord job = plain;
        if (QLatin1String(f.name) == QLatin1String("source")) {
            job.SourceFile = fixtures::mpeg4Mp3Avi();
        } else if (QLatin1String(f.name) == QLatin1String("waterImage")) {
            job.WaterImage = QStringLiteral(QUARN_SOURCE_DIR "/data/icons/quarn.png");
        } else {
            sampleValue(f, {&job});
        }
        const PlannedTask t = plan(job);
        // What the hook will draw and the choices the engine takes: the planned task's copies.
        const auto carried = [&](const PlannedTask& task) {
            TlvFilesRecord copy;
            static_cast<JobEdits&>(copy) = task.edits;
            static_cast<TJobChoices&>(copy) = task.output;
            return f.get(jobFieldOwner(f, {&copy})) == f.get(jobFieldOwner(f, {&job}));
        };
        EXPECT_TRUE(plannedTaskJson(t) != plannedTaskJson(base) || (carried(t) && !carried(base)))
            << "the field reaches neither the option sets nor the edits";
    }
}
