// Every profile of the MKV edition, with the choices the program is installed with, converts
// a sample file into the profile's container with the profile's codecs.
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/ProfileStore.h"
#include "conversion/BatchService.h"
#include "conversion/TlvFilesRecord.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/LinkedEngine.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace quarn;

namespace {

// ffprobe's codec name for an encoder name the profiles store.
QString codecOf(const QString& encoder) {
    static const QMap<QString, QString> names{
        {"libx264", "h264"},      {"libxvid", "mpeg4"},
        {"msmpeg4", "msmpeg4v3"}, {"libfaac", "aac"},
        {"libmp3lame", "mp3"},    {"vorbis", "vorbis"},
        {"libflac", "flac"},      {"libopencore_amrnb", "amr_nb"},
        {"pcm_s16", "pcm_s16le"}, {"libx265", "hevc"},
        {"libsvtav1", "av1"},     {"libvpx-vp9", "vp9"},
        {"libopus", "opus"},
    };
    return names.value(encoder, encoder);
}

// Part of ffprobe's format name for an extension.
QString containerOf(const QString& ext) {
    static const QMap<QString, QString> names{
        {"mkv", "matroska"}, {"mpg", "mpeg"}, {"mp4", "mp4"}, {"avi", "avi"},   {"wmv", "asf"},
        {"dv", "dv"},        {"mp3", "mp3"},  {"aac", "aac"}, {"m4a", "m4a"},   {"wma", "asf"},
        {"wav", "wav"},      {"ogg", "ogg"},  {"ac3", "ac3"}, {"webm", "webm"},
    };
    return names.value(ext, ext);
}

// A writable copy of the MKV edition's shipped settings file, as a new user gets it.
QString shippedSettings(const test::TempDir& dir) {
    const QString settings = dir.file("quarnmkvconverter.ini");
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvconverter.ini"), settings);
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    return settings;
}

const QString kCatalogueFile = QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvformat.ini");

using Overrides = QMap<QString, QString>;

// Plans `trimLength` microseconds of `source` with the profile `code`, the choices the settings
// file holds for it and `overrides` (as quarnconvert's --set gives them), as Start does; the
// reason when the plan is refused.
// `edit` changes the row's job before it is planned (a trim, an effect).
using JobEdit = std::function<void(TlvFilesRecord&)>;

PlannedTask planWithProfile(BatchService& control, IniFile& ini, const QString& outDir, int code,
                            const QString& source, int64_t trimLength, const Overrides& overrides,
                            QString& refusal, const JobEdit& edit = {}) {
    ini.writeString(settings::Section, settings::OutPutDir, outDir);
    ConversionProfile profile = ProfileStore(ini, kCatalogueFile).profile(code);
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        EXPECT_TRUE(profile.override(it.key(), it.value())) << it.key().toStdString();
    }
    TlvFilesRecord job;
    job.SourceFile = source;
    job.TrimLength = trimLength;
    if (edit) {
        edit(job);
    }
    QSet<QString> taken;
    try {
        return control.plan(0, job, profile, taken, {}, {});
    } catch (const std::exception& e) {
        refusal = QString::fromUtf8(e.what());
        return {};
    }
}

// Converts as planWithProfile plans; returns the output, or empty after a failure (then with a
// test failure naming the cause). `changed` receives what the row was told it does otherwise
// than asked.
QString convertWithProfile(const test::TempDir& dir, const QString& settings, int code,
                           const QString& source, int64_t trimLength,
                           const Overrides& overrides = {}, const JobEdit& edit = {},
                           QString* changed = nullptr) {
    static int run = 0;
    const QString out = dir.file(QStringLiteral("out%1_%2").arg(code).arg(++run));
    IniFile ini(settings);
    BatchService control(linkedEngine(), ini);
    QString refusal;
    const PlannedTask task =
        planWithProfile(control, ini, out, code, source, trimLength, overrides, refusal, edit);
    if (!refusal.isEmpty()) {
        ADD_FAILURE() << "planning failed: " << refusal.toStdString();
        return {};
    }
    QString ended;
    QString error;
    QObject::connect(&control, &BatchService::rowEnded,
                     [&](int, TaskState state, const QString& e, const QString& o) {
                         ended = state == TaskState::Finished ? o : QString();
                         error = e;
                     });
    if (changed) {
        QObject::connect(&control, &BatchService::rowChanged,
                         [changed](int, const QString& text) { *changed = text; });
    }
    QEventLoop loop;
    QObject::connect(&control, &BatchService::batchEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    control.start({task});
    loop.exec();
    EXPECT_FALSE(ended.isEmpty()) << error.toStdString();
    return ended;
}

TEST(Profiles, EveryMkvEditionProfileConvertsWithItsInstalledChoices) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const Catalogue catalogue(kCatalogueFile);
    const UserProfiles user(settings);

    for (int code : allProfileCodes(Edition::Mkv)) {
        const QString name = profileName(Edition::Mkv, code);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(code).arg(name).toStdString());
        // Two seconds are enough to show the streams.
        const QString ended =
            convertWithProfile(dir, settings, code, fixtures::h264AacMp4(), 2000000);
        ASSERT_FALSE(ended.isEmpty());

        const QString ext = catalogue.fileExt(code);
        EXPECT_TRUE(ended.endsWith("." + ext));
        const test::ProbedFile probed = test::ffprobe(ended);
        ASSERT_TRUE(probed.ok) << probed.error.toStdString();
        EXPECT_TRUE(probed.formatName.contains(containerOf(ext)))
            << probed.formatName.toStdString();
        const QString video = user.readText(code, "paraVideoEncoder", QString());
        if (video.isEmpty()) {
            EXPECT_EQ(probed.first("video"), nullptr);
        } else {
            ASSERT_NE(probed.first("video"), nullptr);
            EXPECT_EQ(probed.first("video")->codec, codecOf(video));
        }
        const QString audio = user.readText(code, "paraAudioEncoder", QString());
        ASSERT_NE(probed.first("audio"), nullptr);
        EXPECT_EQ(probed.first("audio")->codec, codecOf(audio));
        EXPECT_NEAR(probed.duration, 2.0, 0.3);
    }
}

double ratio(const QString& text) {
    const QStringList parts = text.split(':');
    return parts.size() == 2 && parts[1].toDouble() > 0 ? parts[0].toDouble() / parts[1].toDouble()
                                                        : 0;
}

// The rows and columns of a frame that are not black bars.
QRect pictureArea(const QImage& frame) {
    const auto bar = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c) < 60; };
    QRect area;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (!bar(frame.pixel(x, y))) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

// A new user's first conversion of a widescreen file with any video profile keeps the
// picture's shape: whatever the profile's frame size, the picture shows 16:9 (with bars where
// the frame's shape differs).
TEST(Profiles, ShippedChoicesKeepTheShapeOfAWidescreenPicture) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const UserProfiles user(settings);
    int videoProfiles = 0;
    for (int code : allProfileCodes(Edition::Mkv)) {
        if (user.readText(code, "paraVideoEncoder", QString()).isEmpty()) {
            continue;
        }
        ++videoProfiles;
        SCOPED_TRACE(
            QStringLiteral("%1 %2").arg(code).arg(profileName(Edition::Mkv, code)).toStdString());
        // 1280x720, square pixels: a red border around a green field.
        const QString ended =
            convertWithProfile(dir, settings, code, fixtures::borders1280x720(), 1000000);
        ASSERT_FALSE(ended.isEmpty());
        const test::ProbedFile probed = test::ffprobe(ended);
        const test::ProbedStream* v = probed.first("video");
        ASSERT_NE(v, nullptr);
        const QImage frame = test::decodeFrame(ended, 0.5);
        ASSERT_EQ(frame.size(), QSize(v->width, v->height));
        // The shape a player shows: the picture's pixels widened by the frame's pixel shape.
        const double pixelShape = ratio(v->displayAspect) * v->height / v->width;
        const QRect area = pictureArea(frame);
        ASSERT_FALSE(area.isEmpty());
        EXPECT_NEAR(area.width() * pixelShape / area.height(), 16.0 / 9.0, 0.04)
            << "picture " << area.width() << "x" << area.height() << " in a " << v->width << "x"
            << v->height << " frame shown " << v->displayAspect.toStdString();
    }
    EXPECT_GT(videoProfiles, 0);
}

// 1 s of a moving 160x120 picture in `pixelFormat` (lossless FFV1) with a tone, made by the
// ffmpeg tool.
QString patternSource(const test::TempDir& dir, const QString& pixelFormat) {
    const QString file = dir.file(pixelFormat + ".mkv");
    const QString error =
        test::ffmpegTool({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=1", "-f",
                          "lavfi", "-i", "sine=frequency=440:duration=1", "-pix_fmt", pixelFormat,
                          "-c:v", "ffv1", "-c:a", "flac", file});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return file;
}

// The newer encoders in Matroska and WebM through the engine: the streams ffprobe finds, 10
// bits kept where the source has them, 8 bits where it has 8.
TEST(Profiles, NewEncodersInMatroskaAndWebm) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const QString eightBit = patternSource(dir, "yuv420p");
    const QString tenBit = patternSource(dir, "yuv420p10le");
    const struct {
        int code;
        const char* video;
        const char* audio;
        bool deep;
    } cases[] = {
        {0, "libx265", "libopus", false},   {0, "libx265", "libfaac", true},
        {0, "libsvtav1", "libopus", false}, {0, "libsvtav1", "libfaac", true},
        {0, "libvpx-vp9", "libopus", true}, {1, "libvpx-vp9", "libopus", false},
        {1, "libvpx-vp9", "libopus", true}, {1, "libsvtav1", "libopus", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4 bits")
                         .arg(c.code)
                         .arg(c.video, c.audio)
                         .arg(c.deep ? 10 : 8)
                         .toStdString());
        const QString ended =
            convertWithProfile(dir, settings, c.code, c.deep ? tenBit : eightBit, 1000000,
                               {{"paraVideoEncoder", c.video},
                                {"paraAudioEncoder", c.audio},
                                {"paraVideoSize", "as source"}});
        ASSERT_FALSE(ended.isEmpty());
        const test::ProbedFile probed = test::ffprobe(ended);
        ASSERT_TRUE(probed.ok) << probed.error.toStdString();
        EXPECT_TRUE(probed.formatName.contains(c.code == 1 ? "webm" : "matroska"));
        EXPECT_TRUE(ended.endsWith(c.code == 1 ? ".webm" : ".mkv"));
        const test::ProbedStream* v = probed.first("video");
        const test::ProbedStream* a = probed.first("audio");
        ASSERT_NE(v, nullptr);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(v->codec, codecOf(c.video));
        EXPECT_EQ(a->codec, codecOf(c.audio));
        EXPECT_EQ(QSize(v->width, v->height), QSize(160, 120));
        EXPECT_EQ(v->pixelFormat, c.deep ? "yuv420p10le" : "yuv420p");
        EXPECT_NEAR(probed.duration, 1.0, 0.2);
    }
}

// An encoder the profile does not offer is refused with its name before anything is converted,
// instead of turning into the container's default.
TEST(Profiles, AnEncoderTheProfileDoesNotOfferIsRefusedWithItsName) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    IniFile ini(settings);
    BatchService control(linkedEngine(), ini);
    const struct {
        int code;
        const char* key;
        const char* value;
    } cases[] = {
        {1, "paraVideoEncoder", "libx264"},    // WebM takes VP9 and AV1 only
        {1, "paraAudioEncoder", "libfaac"},    // nor AAC
        {100, "paraVideoEncoder", "libx265"},  // MPEG-1
        {0, "paraVideoEncoder", "libtheora"},  // in FFmpeg, not in the list
        {0, "paraVideoEncoder", "libnothing"}, // in neither
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.code).arg(c.value).toStdString());
        QString refusal;
        planWithProfile(control, ini, dir.file("refused"), c.code, fixtures::redBlueAt1200ms(),
                        1000000, {{c.key, c.value}}, refusal);
        EXPECT_TRUE(refusal.contains(QStringLiteral("\"%1\"").arg(c.value)))
            << refusal.toStdString();
    }
}

// Constant quality reaches the encoder: x264 and x265 write it into their settings string,
// and a lower CRF gives VP9 and AV1 more bits than a higher one.
TEST(Profiles, ConstantQualityReachesTheEncoder) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const Overrides asSource{{"paraVideoSize", "as source"}};
    const QString source = patternSource(dir, "yuv420p");
    for (const char* encoder : {"libx264", "libx265"}) {
        SCOPED_TRACE(encoder);
        Overrides o = asSource;
        o.insert("paraVideoEncoder", encoder);
        o.insert("paraVideoQuality", "22");
        const QString ended = convertWithProfile(dir, settings, 0, source, 1000000, o);
        ASSERT_FALSE(ended.isEmpty());
        QFile f(ended);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("crf=22.0"));
    }
    for (const char* encoder : {"libvpx-vp9", "libsvtav1"}) {
        SCOPED_TRACE(encoder);
        qint64 sizes[2] = {};
        int i = 0;
        for (const char* quality : {"10", "60"}) {
            Overrides o = asSource;
            o.insert("paraVideoEncoder", encoder);
            o.insert("paraVideoQuality", quality);
            o.insert("paraAudioEncoder", "libopus");
            const QString ended = convertWithProfile(dir, settings, 1, source, 1000000, o);
            ASSERT_FALSE(ended.isEmpty());
            sizes[i++] = QFileInfo(ended).size();
        }
        EXPECT_GT(sizes[0], sizes[1] * 3 / 2);
    }
}

// A 3 s film with a key frame every second, made by the ffmpeg tool with `codecs`.
QString filmWith(const test::TempDir& dir, const QString& name, const QStringList& codecs) {
    const QString file = dir.file(name);
    const QString error = test::ffmpegTool(
        QStringList{"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=3", "-f", "lavfi",
                    "-i", "sine=frequency=440:duration=3:sample_rate=48000", "-g", "25"} +
        codecs + QStringList{file});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return file;
}

const Overrides kKeepBoth{{"paraVideoEncoder", "copy"}, {"paraAudioEncoder", "copy"}};

// Keep original copies both streams packet for packet, into Matroska and (where it takes them)
// WebM, at remux speed.
TEST(Profiles, KeepOriginalCopiesTheStreamsAsTheyAre) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const struct {
        const char* name;
        QStringList codecs;
        int code;
        const char* video;
        const char* audio;
    } cases[] = {
        {"h264.mp4", {"-c:v", "libx264", "-c:a", "aac"}, 0, "h264", "aac"},
        {"hevc.mp4",
         {"-c:v", "libx265", "-x265-params", "log-level=error", "-c:a", "ac3"},
         0,
         "hevc",
         "ac3"},
        {"vp9.webm",
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"},
         0,
         "vp9",
         "opus"},
        {"vp9.webm",
         {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a", "libopus"},
         1,
         "vp9",
         "opus"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(c.name).arg(c.code).toStdString());
        const QString source = filmWith(dir, c.name, c.codecs);
        const QString ended = convertWithProfile(dir, settings, c.code, source, 0, kKeepBoth);
        ASSERT_FALSE(ended.isEmpty());
        const test::ProbedFile probed = test::ffprobe(ended);
        ASSERT_TRUE(probed.ok) << probed.error.toStdString();
        EXPECT_EQ(probed.first("video")->codec, c.video);
        EXPECT_EQ(probed.first("audio")->codec, c.audio);
        const QStringList hashes = test::streamHashes(source);
        ASSERT_EQ(hashes.size(), 2);
        EXPECT_EQ(test::streamHashes(ended), hashes);
    }
}

// What the container cannot take as it is is converted with its own encoder, and the row says
// so; a row with edits cannot keep its picture and is refused before anything is converted.
TEST(Profiles, KeepOriginalFallsBackOrRefusesWithItsReason) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const QString h264 = filmWith(dir, "h264.mp4", {"-c:v", "libx264", "-c:a", "aac"});
    QString changed;
    const QString ended =
        convertWithProfile(dir, settings, 1, h264, 1000000, kKeepBoth, {}, &changed);
    ASSERT_FALSE(ended.isEmpty());
    const test::ProbedFile probed = test::ffprobe(ended);
    EXPECT_EQ(probed.first("video")->codec, "vp9");
    EXPECT_EQ(probed.first("audio")->codec, "opus");
    EXPECT_TRUE(changed.contains("The picture (h264) cannot be kept as it is in webm: it is "
                                 "converted with libvpx-vp9"))
        << changed.toStdString();
    EXPECT_TRUE(changed.contains("(aac) cannot be kept as it is in webm: it is converted with "
                                 "libopus"))
        << changed.toStdString();

    IniFile ini(settings);
    BatchService control(linkedEngine(), ini);
    for (const JobEdit& edit : {JobEdit([](TlvFilesRecord& j) { j.Brightness = 300; }),
                                JobEdit([](TlvFilesRecord& j) { j.WaterText = "(c) 2026"; }),
                                JobEdit([](TlvFilesRecord& j) { j.CropTop = j.CropBottom = 8; })}) {
        QString refusal;
        planWithProfile(control, ini, dir.file("refused"), 0, h264, 0, kKeepBoth, refusal, edit);
        EXPECT_TRUE(refusal.contains("-vcodec copy and CustomHook are incompatible"))
            << refusal.toStdString();
    }
    // The sound alone kept: the edits apply to the converted picture.
    QString refusal;
    planWithProfile(control, ini, dir.file("edited"), 0, h264, 0, {{"paraAudioEncoder", "copy"}},
                    refusal, [](TlvFilesRecord& j) { j.Brightness = 300; });
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
}

// A trim of a kept picture starts at the key frame at or before its start mark (a picture
// cannot be shown without the key frame before it) and ends where it was asked.
TEST(Profiles, KeepOriginalTrimStartsAtTheKeyFrameBeforeTheMark) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const QString h264 = filmWith(dir, "h264.mp4", {"-c:v", "libx264", "-c:a", "aac"});
    const QString ended = convertWithProfile(dir, settings, 0, h264, 1000000, kKeepBoth,
                                             [](TlvFilesRecord& j) { j.TrimStart = 1500000; });
    ASSERT_FALSE(ended.isEmpty());
    const test::ProbedFile probed = test::ffprobe(ended);
    // From the key frame at 1.0 s to the end mark at 2.5 s, cut in decoding order: the pictures
    // decoded before the mark are all kept, so the few shown after it that they refer to come
    // too (x264's B-frames: up to 4 pictures).
    EXPECT_GE(probed.first("video")->duration, 1.46);
    EXPECT_LE(probed.first("video")->duration, 1.5 + 4 / 25.0 + 0.01);
    EXPECT_NEAR(probed.first("audio")->duration, 1.5, 0.1);
    EXPECT_LT(test::meanDifference(test::decodeFrame(ended), test::decodeFrame(h264, 1.0)), 2.0);
}

// A target size is reached within 5 % over films of different lengths, trimmed or whole, by
// two passes of x264 and x265; encoders without two passes are refused with the reason.
TEST(Profiles, TargetSizeIsReachedWithinFivePercent) {
    test::TempDir dir;
    const QString settings = shippedSettings(dir);
    const auto film = [&dir](const QString& name, int seconds) {
        const QString file = dir.file(name);
        const QString error = test::ffmpegTool(
            {"-f", "lavfi", "-i",
             QStringLiteral("testsrc2=size=320x240:rate=25:duration=%1").arg(seconds), "-f",
             "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v",
             "ffv1", "-c:a", "flac", file});
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return file;
    };
    const QString shortFilm = film("short.mkv", 4);
    const QString longFilm = film("long.mkv", 12);
    const struct {
        const QString* source;
        int64_t trim;
        const char* encoder;
        const char* megabytes;
    } cases[] = {
        {&shortFilm, 0, "libx264", "0.25"},
        {&longFilm, 0, "libx264", "0.6"},
        {&longFilm, 6000000, "libx264", "0.35"},
        {&shortFilm, 0, "libx265", "0.25"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 %3 MB").arg(*c.source, c.encoder, c.megabytes).toStdString());
        const QString ended = convertWithProfile(dir, settings, 0, *c.source, c.trim,
                                                 {{"paraVideoEncoder", c.encoder},
                                                  {"paraTargetSize", c.megabytes},
                                                  {"paraVideoSize", "as source"}});
        ASSERT_FALSE(ended.isEmpty());
        const double target = QString(c.megabytes).toDouble() * 1e6;
        EXPECT_NEAR(double(QFileInfo(ended).size()), target, target * 0.05);
    }
    IniFile ini(settings);
    BatchService control(linkedEngine(), ini);
    const Overrides refused[] = {
        {{"paraVideoEncoder", "libvpx-vp9"}, {"paraTargetSize", "1"}},
        {{"paraVideoQuality", "22"}, {"paraTargetSize", "1"}},
        {{"paraTargetSize", "0.001"}},
    };
    for (const Overrides& o : refused) {
        QString refusal;
        planWithProfile(control, ini, dir.file("refused"), 0, shortFilm, 0, o, refusal);
        EXPECT_TRUE(refusal.startsWith("paraTargetSize=")) << refusal.toStdString();
    }
}

} // namespace
