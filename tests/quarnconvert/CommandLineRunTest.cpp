// What quarnconvert's raw mode does to the files around its output, through the real program:
// existing files and the source are never lost, failures leave nothing under the output's
// name, and a killed run's leftover is cleaned by the next run.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quarn;

namespace {

const QString kProgram = QStringLiteral(QUARN_BIN_DIR "/quarnconvert");

struct Result {
    int exitCode = -1;
    QString err;
    QString out;
};

Result finish(QProcess& p) {
    EXPECT_TRUE(p.waitForFinished(120000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

Result run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    return finish(p);
}

Result quarnconvert(const QStringList& args) {
    return run(kProgram, args);
}

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList hiddenFiles(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
}

// Starts a conversion slow enough to be caught running, and returns once it reports progress
// (the engine is converting) and its temporary file beside `output` exists.
void startWriting(QProcess& p, const QString& output, const QStringList& extra = {}) {
    p.start(kProgram,
            QStringList{"-i", fixtures::h264AacMp4(), "-o", output, "--set", "s=1280x720"} + extra);
    ASSERT_TRUE(p.waitForStarted());
    const QFileInfo out(output);
    const QString temporary =
        out.dir().filePath("." + out.completeBaseName() + ".part." + out.suffix());
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains('%') || !QFileInfo::exists(temporary)) {
        ASSERT_EQ(p.state(), QProcess::Running) << "ended early: " << err.toStdString();
        ASSERT_LT(clock.elapsed(), 60000);
        p.waitForReadyRead(20);
        err += p.readAllStandardError();
    }
}

// As under cron or ssh, without a runtime folder: the program's own lines only.
TEST(CommandLineOutput, OnlyItsOwnMessagesWithoutARuntimeFolder) {
    test::TempDir dir;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.remove("QT_LOGGING_RULES");
    p.setProcessEnvironment(env);
    p.start(kProgram, {"-i", fixtures::audioOnlyMp3(), "-o", dir.file("tone.wav")});
    const Result r = finish(p);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("XDG_RUNTIME_DIR")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("QStandardPaths")) << r.err.toStdString();
}

TEST(CommandLineOutput, ExistingFilesAndTheSourceAreNeverWrittenOver) {
    test::TempDir dir;
    const QString source = dir.file("source.mp4");
    ASSERT_TRUE(QFile::copy(fixtures::h264AacMp4(), source));
    ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                     QFile::encodeName(dir.file("hard.mp4")).constData()),
              0);
    ASSERT_TRUE(QFile::link(source, dir.file("symbolic.mkv")));
    write(dir.file("precious.mp3"), "a user's own file");
    const QByteArray sourceBytes = bytes(source);

    const struct {
        QString input, output;
        bool overwrite;
        int exitCode;
        const char* says;
    } cases[] = {
        // A video-only source cannot become an MP3: the failed run keeps the old file.
        {fixtures::videoOnly(), "precious.mp3", true, 1, ""},
        {fixtures::videoOnly(), "precious.mp3", false, 2, "add --overwrite (-y)"},
        {source, "source.mp4", false, 2, "is the input file itself"},
        {source, "source.mp4", true, 2, "is the input file itself"},
        {source, "hard.mp4", true, 2, "is the input file itself"},
        {source, "symbolic.mkv", true, 2, "is the input file itself"},
        {source, ".", true, 2, "is not a regular file"},
    };
    for (const auto& c : cases) {
        const QString output = dir.file(c.output);
        const QByteArray before = bytes(output);
        QStringList args{"-q", "-i", c.input, "-o", output};
        if (c.overwrite) {
            args << "-y";
        }
        const Result r = quarnconvert(args);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << what << "\n" << r.err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(r.err.contains(output)) << "the message names the file";
        }
        EXPECT_EQ(bytes(output), before) << what;
        EXPECT_EQ(bytes(source), sourceBytes) << what;
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty()) << what;
    }

    // With --overwrite a good run replaces the file in one step.
    const Result replaced =
        quarnconvert({"-q", "-i", source, "-o", dir.file("precious.mp3"), "--overwrite"});
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    const test::ProbedFile mp3 = test::ffprobe(dir.file("precious.mp3"));
    ASSERT_TRUE(mp3.ok) << mp3.error.toStdString();
    EXPECT_NEAR(mp3.duration, 3.0, 0.2);
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

TEST(CommandLineOutput, OutputFolderRemovedDuringTheRunIsAFailure) {
    test::TempDir dir;
    const QString folder = dir.file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess p;
    startWriting(p, folder + "/clip.mkv");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const Result r = finish(p);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(folder + "/clip.mkv")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(CommandLineOutput, FullFileSystemLeavesNothingUnderTheName) {
    test::TempDir dir;
    const QString folder = dir.file("small");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A 48 kB file system of its own in a private mount namespace; where the system does not
    // allow one, a file size limit gives the same failing writes (EFBIG for ENOSPC).
    const bool privateMount =
        run("unshare", {"--user", "--map-root-user", "--mount", "true"}).exitCode == 0;
    // The script lists the folder as the program left it (inside the namespace for the
    // private mount) on stdout.
    const QString limit = privateMount
                              ? QStringLiteral("mount -t tmpfs -o size=48k tmpfs \"$1\" || exit 9")
                              : QStringLiteral("ulimit -f 48; trap '' XFSZ");
    const QStringList command{
        "-c",     limit + "; dir=\"$1\"; shift; \"$@\"; code=$?; ls -A \"$dir\"; exit $code",
        "bash",   folder,
        kProgram, "-q",
        "-i",     fixtures::h264AacMp4(),
        "-o",     folder + "/clip.mkv"};
    const Result r =
        privateMount
            ? run("unshare", QStringList{"--user", "--map-root-user", "--mount", "bash"} + command)
            : run("bash", command);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_TRUE(r.out.trimmed().isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + "/clip.mkv"));
    EXPECT_TRUE(hiddenFiles(folder).isEmpty());
}

TEST(CommandLineOutput, KilledRunLeavesNoFileAndTheNextRunCleansItsLeftover) {
    test::TempDir dir;
    const QString output = dir.file("clip.mkv");
    QProcess p;
    startWriting(p, output);
    p.kill(); // SIGKILL: nothing of the program runs any more
    p.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_EQ(hiddenFiles(dir.path()), QStringList({".clip.part.mkv"}));

    const Result next = quarnconvert({"-q", "-i", fixtures::mpeg4Mp3Avi(), "-o", output});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(test::ffprobe(output).ok);
    EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
}

TEST(CommandLineOutput, StoppedRunKeepsItsPartOnlyWhenAskedTo) {
    for (const bool keep : {false, true}) {
        test::TempDir dir;
        const QString output = dir.file("clip.mkv");
        QProcess p;
        startWriting(p, output, keep ? QStringList{"--keep-partial"} : QStringList{});
        p.terminate(); // SIGTERM, like Ctrl-C
        const Result r = finish(p);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("stopped before the end")) << r.err.toStdString();
        EXPECT_TRUE(hiddenFiles(dir.path()).isEmpty());
        if (keep) {
            const test::ProbedFile part = test::ffprobe(output);
            ASSERT_TRUE(part.ok) << part.error.toStdString();
            EXPECT_GT(part.duration, 0.0);
            EXPECT_LT(part.duration, 3.0);
        } else {
            EXPECT_FALSE(QFileInfo::exists(output));
        }
    }
}

TEST(CommandLineOutput, StopWhileX264FrameThreadsEncodeEndsAndLeavesNothing) {
    // A small but slow x264 setting: its frame and lookahead threads are busy with the frames
    // already given when the stop comes. The stop neither drains them nor waits for them in the
    // task; the program still ends, and removes its file.
    test::TempDir dir;
    const QString output = dir.file("clip.mkv");
    QProcess p;
    startWriting(
        p, output,
        {"--set", "s=640x360", "--set", "vcodec=libx264", "--set", "vpre=libx264-veryslow"});
    ::kill(pid_t(p.processId()), SIGINT); // Ctrl-C
    // finish() waits with a bound only a stop that hangs crosses (the stop's time is measured
    // in bench/stop).
    const Result r = finish(p);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("stopped before the end; nothing was written"))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(CommandLineDamaged, SourcesWithNothingDecodableFail) {
    test::TempDir dir;
    const struct {
        QString source;
        const char* output;
        const char* says;
    } cases[] = {
        {fixtures::garbledMkv(), "out.mkv", "no picture could be decoded"},
        {fixtures::garbledPictureMp4(), "out.mp4", "no picture could be decoded"},
        {fixtures::garbledSoundMka(), "out.mp3", "no sound could be decoded"},
    };
    for (const auto& c : cases) {
        const QString output = dir.file(c.output);
        const Result r = quarnconvert({"-q", "-i", c.source, "-o", output});
        EXPECT_EQ(r.exitCode, 1) << c.output << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output)) << c.output;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A small AVI made by the ffmpeg tool whose headers are patched to declare width × height.
QString aviDeclaring(const test::TempDir& dir, uint32_t width, uint32_t height) {
    const QString made = dir.file("small.avi");
    run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc=s=160x120:r=10:d=1", "-c:v", "msvideo1", made});
    QByteArray b = bytes(made);
    auto put = [&b](qsizetype at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + i] = char(v >> (8 * i));
        }
    };
    const qsizetype avih = b.indexOf("avih"); // dwWidth and dwHeight after eight fields
    const qsizetype strf = b.indexOf("strf"); // biWidth and biHeight after biSize
    if (avih < 0 || strf < 0) {
        return {};
    }
    put(avih + 8 + 32, width);
    put(avih + 8 + 36, height);
    put(strf + 8 + 4, width);
    put(strf + 8 + 8, height);
    const QString patched = dir.file(QStringLiteral("declares_%1x%2.avi").arg(width).arg(height));
    write(patched, b);
    return patched;
}

// Headers that declare a picture far larger than the file's content are refused before a frame
// is decoded, with the size named, while a real 4K picture converts. The runs get a 3 GiB data
// limit, as a smaller machine would have.
TEST(CommandLineDamaged, DeclaredPictureSizesBeyondMemoryAreRefused) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit a data limit";
#endif
    test::TempDir dir;
    const QString real4k = dir.file("real_4k.mkv");
    ASSERT_EQ(run("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=s=3840x2160:r=5:d=1", "-c:v", "mpeg4", real4k})
                  .exitCode,
              0);
    const struct {
        QString source;
        QStringList extra;
        const char* says; // null: converts
    } cases[] = {
        {real4k, {"--set", "vcodec=mpeg4"}, nullptr},
        {aviDeclaring(dir, 16000, 16000), {}, "The picture is 16000×16000: converting it needs"},
        {aviDeclaring(dir, 65535, 65535), {}, "The picture is 65535×65535: converting it needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        ASSERT_FALSE(c.source.isEmpty());
        const QString output = c.source + ".out.mkv";
        QProcess p;
        p.setChildProcessModifier([] {
            const rlimit limit{3ull << 30, 3ull << 30};
            setrlimit(RLIMIT_DATA, &limit);
        });
        p.start(kProgram, QStringList{"-q", "-i", c.source, "-o", output} + c.extra);
        const Result r = finish(p);
        if (!c.says) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            const test::ProbedFile converted = test::ffprobe(output);
            ASSERT_NE(converted.first("video"), nullptr) << converted.error.toStdString();
            EXPECT_EQ(converted.first("video")->width, 3840);
            continue;
        }
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    // The largest of the runs (and of the ffmpeg tool's) stayed far below the declared sizes.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    RecordProperty("children_peak_kb", int(usage.ru_maxrss));
    EXPECT_LT(usage.ru_maxrss, 1024 * 1024) << usage.ru_maxrss << " kB";
}

TEST(CommandLineDamaged, NamedPipeIsRefusedAtOnce) {
    test::TempDir dir;
    const QString fifo = dir.file("pipe.mkv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Result r = quarnconvert({"-q", "-i", fifo, "-o", dir.file("out.mkv")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("is a named pipe, not a regular file")) << r.err.toStdString();
}

// A writable copy of the shipped settings file in `dir`; empty when it cannot be made.
QString shippedSettingsCopy(const test::TempDir& dir) {
    const QString settings = dir.file("settings.ini");
    if (!QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvconverter.ini"), settings)) {
        return {};
    }
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    return settings;
}

// A file cut in the middle gives what it holds with a warning naming the shortfall; the exit
// status says success unless --strict asks otherwise, in both modes.
TEST(CommandLineDamaged, ACutFileIsConvertedWithAWarningAndStrictMakesItAFailure) {
    test::TempDir dir;
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "--strict" : "default");
        const QString output = dir.file(strict ? "strict.mkv" : "out.mkv");
        QStringList args{"-q", "-i", fixtures::truncatedMp4(), "-o", output};
        if (strict) {
            args << "--strict";
        }
        const Result r = quarnconvert(args);
        EXPECT_EQ(r.exitCode, strict ? 1 : 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("truncated.mp4 was converted with losses: The file ends after"))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("s are missing")) << r.err.toStdString();
        const test::ProbedFile converted = test::ffprobe(output);
        ASSERT_TRUE(converted.ok) << converted.error.toStdString();
        EXPECT_GT(converted.duration, 1.0);
    }
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    for (const bool strict : {false, true}) {
        SCOPED_TRACE(strict ? "profile --strict" : "profile");
        QStringList args{"--profile",    "103",
                         "--settings",   settings,
                         "--output-dir", dir.file(strict ? "strict" : "out"),
                         "-q",           fixtures::truncatedMp4()};
        if (strict) {
            args.insert(0, "--strict");
        }
        QProcess p;
        p.start(kProgram, args);
        const Result r = finish(p);
        EXPECT_EQ(r.exitCode, strict ? 1 : 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("truncated.mp4 was converted with losses: "))
            << r.err.toStdString();
        EXPECT_FALSE(r.out.trimmed().isEmpty());
    }
}

// A film with two sound tracks and two subtitles: --print-options shows what each output will
// hold, and the raw mode keeps the tracks chosen.
TEST(CommandLineTracks, TheMappingIsShownAndTheChoiceKept) {
    test::TempDir dir;
    const QString source = test::filmWithTracks(dir.path());
    ASSERT_FALSE(source.isEmpty());
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    const Result printed =
        quarnconvert({"--profile", "103", "--settings", settings, "--subtitles", "none",
                      "--burn-subtitle", "2", "--print-options", source});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QJsonArray mapping =
        QJsonDocument::fromJson(printed.out.toUtf8()).object().value("mapping").toArray();
    QStringList lines;
    for (const QJsonValue& v : mapping) {
        lines << v.toString();
    }
    // MP4: picture, both sound tracks, no subtitle (as asked), the chapters.
    EXPECT_EQ(lines.size(), 4) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.value(0).endsWith(" with subtitle 2 drawn in"))
        << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.value(2).startsWith("#2 audio spa \"Commentary\" -> "))
        << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.value(3), "2 chapters");

    const QString output = dir.file("out.mkv");
    const Result r = quarnconvert(
        {"-q", "-i", source, "-o", output, "--set", "vcodec=mpeg4", "--audio-tracks", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const test::ProbedFile f = test::ffprobe(output);
    ASSERT_EQ(f.all("audio").size(), 1);
    EXPECT_EQ(f.all("audio")[0]->language, "spa");
    EXPECT_EQ(f.all("subtitle").size(), 2);
}

// --crop auto: each file's bars found in frames spread over it, shown by --print-options and
// carried into the picture's filters; nothing cropped where there are no bars.
TEST(CommandLineAutoCrop, BarsFoundShownAndCropped) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    const QStringList files{fixtures::letterbox320x240(), fixtures::pillarbox320x240(),
                            fixtures::windowbox320x240(), fixtures::darkOpening320x240(),
                            fixtures::h264AacMp4()};
    // T,L,B,R as --crop takes them, and the crop filter they give.
    const char* const crops[] = {"52,0,52,0", "0,40,0,40", "40,34,50,36", "52,0,52,0", "0,0,0,0"};
    const char* const filters[] = {"crop=320:136:0:52", "crop=240:240:40:0", "crop=250:150:34:40",
                                   "crop=320:136:0:52", nullptr};
    const Result printed = quarnconvert(QStringList{"--profile", "103", "--settings", settings,
                                                    "--crop", "auto", "--print-options"} +
                                        files);
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    const QStringList lines = printed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), files.size()) << printed.out.toStdString();
    for (int i = 0; i < files.size(); ++i) {
        const QJsonObject task = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        EXPECT_EQ(task.value("crop").toString(), crops[i]) << files[i].toStdString();
        const QString vf = task.value("output").toObject().value("vf").toString();
        if (filters[i]) {
            EXPECT_TRUE(vf.contains(filters[i])) << vf.toStdString();
        } else {
            EXPECT_FALSE(vf.contains("crop=")) << vf.toStdString();
        }
    }
    // A crop given after auto wins, as the last of two flags does: no crop is looked for.
    const Result given =
        quarnconvert({"--profile", "103", "--settings", settings, "--crop", "auto", "--crop",
                      "2,4,6,8", "--print-options", fixtures::letterbox320x240()});
    ASSERT_EQ(given.exitCode, 0) << given.err.toStdString();
    const QJsonObject task = QJsonDocument::fromJson(given.out.toUtf8()).object();
    EXPECT_FALSE(task.contains("crop"));
    EXPECT_TRUE(
        task.value("output").toObject().value("vf").toString().contains("crop=308:232:4:2"));
}

TEST(CommandLineProfileBatch, FilesThatCannotBeOpenedAreSkippedAndTheOthersConverted) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    ASSERT_TRUE(QFile::copy(fixtures::h264AacMp4(), dir.file("-x.mkv")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.mkv")).constData(), 0600), 0);
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // A name beginning with "-" goes after "--".
    p.start(kProgram,
            {"--profile", "103", "--settings", settings, "--output-dir", dir.file("out"), "--set",
             "paraVideoSize=160x120", "-q", "--", "missing.mkv", "pipe.mkv", "-x.mkv"});
    const Result r = finish(p);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("missing.mkv: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("is a named pipe")) << r.err.toStdString();
    EXPECT_EQ(r.err.count("skipped"), 2) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), dir.file("out/-x_(new).mp4"));
    const test::ProbedFile converted = test::ffprobe(dir.file("out/-x_(new).mp4"));
    ASSERT_TRUE(converted.ok) << converted.error.toStdString();
    EXPECT_NEAR(converted.duration, 3.0, 0.2);
}

// A settings file that cannot be read (a folder or a link to nowhere in its place) is named,
// and nothing is converted.
TEST(CommandLineProfileBatch, AnUnreadableSettingsFileIsNamedAndNothingConverts) {
    test::TempDir dir;
    QDir().mkpath(dir.file("folder.ini"));
    ASSERT_TRUE(QFile::link(dir.file("nowhere/x.ini"), dir.file("dangling.ini")));
    for (const char* name : {"folder.ini", "dangling.ini"}) {
        SCOPED_TRACE(name);
        const Result r = quarnconvert({"--profile", "103", "--settings", dir.file(name),
                                       "--output-dir", dir.file("out"), fixtures::h264AacMp4()});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.trimmed(), "quarnconvert: cannot read " + dir.file(name));
        EXPECT_FALSE(QFileInfo::exists(dir.file("out")));
    }
}

// Values no encoder takes are refused before anything converts, with the key and its range
// named: a frame rate of a million would turn a 3 s clip into hours of frames.
TEST(CommandLineProfileBatch, OutOfRangeValuesAreRefusedWithTheKeyNamed) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    for (const char* set :
         {"paraFrameRate=1000000", "paraVideoSize=99999999999x99999999999", "paraChannel=64"}) {
        SCOPED_TRACE(set);
        const Result r =
            quarnconvert({"--profile", "103", "--settings", settings, "--output-dir",
                          dir.file("out"), "--set", set, "-q", fixtures::h264AacMp4()});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(set) + " is out of range: "))
            << r.err.toStdString();
        EXPECT_TRUE(QDir(dir.file("out")).isEmpty());
    }
}

// --jobs 2 converts two files at once: every file converted under its own name.
TEST(CommandLineProfileBatch, TwoFilesAtOnce) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    QDir().mkpath(dir.file("b"));
    ASSERT_TRUE(QFile::copy(fixtures::audioOnlyMp3(), dir.file("b/tone.mp3")));
    // MP3 profile: audio only.
    const Result r = quarnconvert({"--profile", "200", "--settings", settings, "--output-dir",
                                   dir.file("out"), "--jobs", "2", "-q", fixtures::audioOnlyMp3(),
                                   dir.file("b/tone.mp3"), fixtures::h264AacMp4()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QStringList printed = r.out.trimmed().split('\n');
    printed.sort();
    EXPECT_EQ(printed,
              QStringList({dir.file("out/h264_aac_(new).mp3"), dir.file("out/tone_(new).mp3"),
                           dir.file("out/tone_(new_1).mp3")}));
    for (const QString& file : printed) {
        const test::ProbedFile converted = test::ffprobe(file);
        ASSERT_TRUE(converted.ok) << file.toStdString();
        EXPECT_EQ(converted.first("audio")->codec, "mp3");
    }
    EXPECT_TRUE(hiddenFiles(dir.file("out")).isEmpty());
}

} // namespace
