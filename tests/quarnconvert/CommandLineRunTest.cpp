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
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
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
// named: a frame rate of a million would turn a 3 s clip into hours of frames, and a volume
// below the range (too long for an int) would mute the sound. Both signs, any size.
TEST(CommandLineProfileBatch, OutOfRangeValuesAreRefusedWithTheKeyNamed) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    for (const char* set :
         {"paraFrameRate=1000000", "paraVideoSize=99999999999x99999999999", "paraChannel=64",
          "paraVolume=-2147483649", "paraVolume=2147483648", "paraVolume=-1",
          "paraSampleRate=-99999999999999999999999", "paraVideoBitRate=-5"}) {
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

// A profile whose stored section is gone (one flipped byte in its header) or has lost its
// encoder lines takes the catalogue's defaults for what is missing, says so once, and keeps
// every stream the profile has: the MP4 and the MKV profiles keep their picture.
TEST(CommandLineProfileBatch, ADamagedProfileSectionTakesTheCatalogueDefaults) {
    struct Case {
        const char* name;
        int code;
        const char* from; // text of the shipped settings file
        const char* to;   // what the damage made of it
        const char* told; // in the notice
    };
    const Case cases[] = {
        {"MP4 header flipped", 103, "[formatInfo103]", "[formatInfo1O3]", "holds no choices"},
        {"MKV header flipped", 0, "[formatInfo0]", "[formatInfo\x80]", "holds no choices"},
        {"MP4 encoder line lost", 103,
         "[formatInfo103]\nparaVideoSize=640x480\nparaVideoBitRate=1500\nparaFrameRate=29.97\n"
         "paraVideoEncoder=libx264\n",
         "[formatInfo103]\nparaVideoSize=640x480\nparaVideoBitRate=1500\nparaFrameRate=29.97\n",
         "lacks paraVideoEncoder for profile 103"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const QString settings = shippedSettingsCopy(dir);
        ASSERT_FALSE(settings.isEmpty());
        QByteArray text = bytes(settings);
        ASSERT_TRUE(text.contains(c.from));
        text.replace(c.from, c.to);
        write(settings, text);
        const Result r = quarnconvert({"--profile", QString::number(c.code), "--settings", settings,
                                       "--print-options", fixtures::h264AacMp4()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.count("catalogue's defaults"), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.told))) << r.err.toStdString();
        const QJsonObject options =
            QJsonDocument::fromJson(r.out.toUtf8()).object().value("output").toObject();
        EXPECT_FALSE(options.value("vn").toBool()) << r.out.toStdString();
        EXPECT_FALSE(options.value("an").toBool()) << r.out.toStdString();
        EXPECT_EQ(options.value("vcodec").toString(), "libx264") << r.out.toStdString();
    }
}

// --set paraLoudness: a target shows in --print-options as the engine's "loudness", empty
// shows none, and a value of no entry is refused with the values allowed.
TEST(QuarnConvertProfile, LoudnessIsSetShownAndRefused) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    const struct {
        const char* value;
        int loudness; // 0: not shown
    } shown[] = {{"-23", -23}, {"-14", -14}, {"", 0}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.value);
        const Result r = quarnconvert({"--profile", "103", "--settings", settings, "--set",
                                       QStringLiteral("paraLoudness=%1").arg(c.value),
                                       "--print-options", fixtures::h264AacMp4()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject options =
            QJsonDocument::fromJson(r.out.toUtf8()).object().value("output").toObject();
        if (c.loudness) {
            EXPECT_EQ(options.value("loudness").toInt(), c.loudness) << r.out.toStdString();
        } else {
            EXPECT_FALSE(options.contains("loudness")) << r.out.toStdString();
        }
    }
    const Result r = quarnconvert({"--profile", "103", "--settings", settings, "--set",
                                   "paraLoudness=-20", "--print-options", fixtures::h264AacMp4()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("paraLoudness=-20 is not one of (empty), -23, -16, -14."))
        << r.err.toStdString();
    const Result help = quarnconvert({"--help"});
    EXPECT_TRUE((help.out + help.err).contains("paraLoudness")) << help.out.toStdString();
}

// The presentation times of one kind of stream's packets ("v" or "a"), in seconds, sorted.
QList<double> packetTimes(const QString& file, const char* kind) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", kind, "-show_entries", "packet=pts_time",
                        "-of", "csv=p=0", file});
    EXPECT_TRUE(p.waitForFinished(60000));
    QList<double> times;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double t = line.trimmed().toDouble(&ok);
        if (ok) {
            times << t;
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The first of `times` at or after `at`; -1 when none is.
double firstFrom(const QList<double>& times, double at) {
    const auto it = std::lower_bound(times.begin(), times.end(), at);
    return it == times.end() ? -1 : *it;
}

// Sources whose time stamps pause for an hour, or start at 1,000,000 s. Into a container that
// keeps time stamps the gap stays a gap: no filler frame, the sound after it with the
// picture. Into AVI it is closed and told as a change. A late start is no loss. Whatever the
// case, the converter's memory stays far below what an hour of filler frames or silence took.
TEST(CommandLineDamaged, TimeStampGapsAndLateStartsStayBoundedAndInStep) {
    struct Case {
        QString source;
        const char* output;
        double length;    // of the output, seconds
        double gapAt;     // where the picture and the sound go on after a gap; 0 = no gap
        const char* note; // told on stderr; empty: nothing is told
        int maxFrames;    // pictures in the output at most
    };
    const Case cases[] = {
        {fixtures::gap1hWithSoundMkv(), "gap.mkv", 3601, 3600, "", 60},
        {fixtures::gap1hWithSoundMkv(), "gap.mp4", 3601, 3600, "", 60},
        {fixtures::gap1hWithSoundMkv(), "gap.avi", 2, 0,
         "gap_1h_av.mkv: A gap of 3599 s in the time stamps was closed.", 60},
        {fixtures::gap1hMkv(), "picture_gap.mkv", 3601, 3600.5, "", 40},
        {fixtures::lateStartMkv(), "late.mkv", 3, 0, "", 80},
        {fixtures::lateStartMkv(), "late.avi", 3, 0, "", 80},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        const QString output = dir.file(c.output);
        const Result r = quarnconvert({"-q", "-i", c.source, "-o", output});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("losses")) << r.err.toStdString();
        if (*c.note) {
            EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.note))) << r.err.toStdString();
        } else {
            EXPECT_FALSE(r.err.contains("note")) << r.err.toStdString();
        }
        const test::ProbedFile f = test::ffprobe(output);
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        EXPECT_NEAR(f.duration - f.start, c.length, 0.3);
        const QList<double> pictures = packetTimes(output, "v");
        EXPECT_LE(pictures.size(), c.maxFrames);
        EXPECT_GE(pictures.size(), c.maxFrames / 3);
        const QList<double> sound = packetTimes(output, "a");
        if (c.gapAt > 0) {
            EXPECT_NEAR(firstFrom(pictures, 10), c.gapAt, 0.2);
            if (!sound.isEmpty()) {
                EXPECT_NEAR(firstFrom(sound, 10), firstFrom(pictures, 10), 0.1);
            }
        } else if (!sound.isEmpty()) {
            // Closed or never there: both end together.
            EXPECT_NEAR(sound.back(), pictures.back(), 0.15);
        }
    }
    // The largest of the runs (and of the ffprobe runs, which are small).
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    RecordProperty("peak_rss_kb", int(usage.ru_maxrss));
    EXPECT_LT(usage.ru_maxrss, 400 * 1024) << "kB";
}

// Failures FFmpeg words in its own terms are told in the user's words first, its text after
// them, and each file is named once.
TEST(CommandLineDamaged, FailuresAreToldInTheUsersWordsFirst) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    struct Case {
        const char* what;
        QStringList args;
        QString named; // the file, as given, named once in the message
        const char* words;
        const char* ffmpeg; // FFmpeg's own text, after the words
    };
    const QString ebml = fixtures::ebmlReadVersion2Mkv();
    const QString videoOnly = fixtures::videoOnly();
    const Case cases[] = {
        {"a Matroska feature, raw",
         {"-q", "-i", ebml, "-o", dir.file("ebml.mkv")},
         ebml,
         "this file uses a Matroska feature the converter cannot read",
         "Not yet implemented in FFmpeg"},
        {"a Matroska feature, profile",
         {"-q", "--profile", "0", "--settings", settings, "--output-dir", dir.file("out"), ebml},
         ebml,
         "this file uses a Matroska feature the converter cannot read",
         "Not yet implemented in FFmpeg"},
        {"no sound for MP3, raw",
         {"-q", "-i", videoOnly, "-o", dir.file("v.mp3")},
         "",
         "needs an audio stream; the file has no sound",
         "Cannot write the header"},
        {"no sound for MP3, profile",
         {"-q", "--profile", "200", "--settings", settings, "--output-dir", dir.file("out"),
          videoOnly},
         videoOnly,
         "needs an audio stream; the file has no sound",
         "would hold no stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = quarnconvert(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        const qsizetype words = r.err.indexOf(QString::fromLatin1(c.words));
        const qsizetype ffmpeg = r.err.indexOf(QString::fromLatin1(c.ffmpeg));
        EXPECT_GE(words, 0) << r.err.toStdString();
        EXPECT_GT(ffmpeg, words) << r.err.toStdString();
        if (!c.named.isEmpty()) {
            EXPECT_EQ(r.err.count(c.named), 1) << r.err.toStdString();
        }
    }
}

// The size the last progress line shows is the size of the file written, to the kilobyte.
TEST(CommandLineProfileBatch, TheLastSizeShownIsTheFilesSize) {
    test::TempDir dir;
    const QString settings = shippedSettingsCopy(dir);
    ASSERT_FALSE(settings.isEmpty());
    for (const QString& source : {fixtures::h264AacMp4(), fixtures::gap1hWithSoundMkv()}) {
        SCOPED_TRACE(source.toStdString());
        const Result r = quarnconvert(
            {"--profile", "200", "--settings", settings, "--output-dir", dir.file("out"), source});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString output = r.out.trimmed();
        const QStringList sizes =
            r.err.split(QRegularExpression("size | kB")).filter(QRegularExpression("^[0-9]+$"));
        ASSERT_FALSE(sizes.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(sizes.last().toLongLong(), QFileInfo(output).size() / 1000);
    }
}

// An output folder that can no longer be written when the conversion ends keeps the finished
// file under its hidden name: the message names it and its folder. (Run as another user than
// root, for whom no folder is closed.)
TEST(CommandLineOutput, AFolderClosedBeforeTheEndNamesTheFileKept) {
    test::TempDir dir;
    const QString folder = dir.file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& d : {dir.path(), folder}) {
        ASSERT_TRUE(QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::WriteOther | QFile::ExeOther));
    }
    QStringList args{
        "-q",    "-i",  fixtures::oneFps720p(), "-o", folder + "/out.mkv", "--set", "vcodec=mpeg4",
        "--set", "r=50"};
    QString program = kProgram;
    if (::geteuid() == 0) {
        args = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", kProgram} + args;
        program = "setpriv";
    }
    QProcess p;
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted());
    QStringList hidden;
    while (hidden.isEmpty() && p.state() == QProcess::Running) {
        hidden = hiddenFiles(folder);
        QThread::msleep(1);
    }
    ASSERT_EQ(hidden.size(), 1) << "the conversion ended before its file was seen";
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadOther | QFile::ExeOther));
    const Result r = finish(p);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(
        QStringLiteral("The converted file was kept as \"%1\" in \"%2\"").arg(hidden[0], folder)))
        << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/" + hidden[0]).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(folder + "/out.mkv"));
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
