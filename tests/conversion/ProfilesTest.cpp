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
#include <QTimer>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

// ffprobe's codec name for an encoder name the profiles store.
QString codecOf(const QString& encoder) {
    static const QMap<QString, QString> names{
        {"libx264", "h264"},      {"libxvid", "mpeg4"},
        {"msmpeg4", "msmpeg4v3"}, {"libfaac", "aac"},
        {"libmp3lame", "mp3"},    {"vorbis", "vorbis"},
        {"libflac", "flac"},      {"libopencore_amrnb", "amr_nb"},
        {"pcm_s16", "pcm_s16le"},
    };
    return names.value(encoder, encoder);
}

// Part of ffprobe's format name for an extension.
QString containerOf(const QString& ext) {
    static const QMap<QString, QString> names{
        {"mkv", "matroska"}, {"mpg", "mpeg"}, {"mp4", "mp4"}, {"avi", "avi"}, {"wmv", "asf"},
        {"dv", "dv"},        {"mp3", "mp3"},  {"aac", "aac"}, {"m4a", "m4a"}, {"wma", "asf"},
        {"wav", "wav"},      {"ogg", "ogg"},  {"ac3", "ac3"},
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

// Converts `trimLength` microseconds of `source` with the profile `code` and the choices the
// settings file holds for it, as Start does; returns the output, or empty after a failure
// (then with a test failure naming the cause).
QString convertWithProfile(const test::TempDir& dir, const QString& settings, int code,
                           const QString& source, int64_t trimLength) {
    const QString out = dir.file(QStringLiteral("out%1").arg(code));
    IniFile ini(settings);
    ini.writeString(settings::Section, settings::OutPutDir, out);
    const ConversionProfile profile = ProfileStore(ini, kCatalogueFile).profile(code);

    BatchService control(linkedEngine(), ini);
    TlvFilesRecord job;
    job.SourceFile = source;
    job.TrimLength = trimLength;
    QSet<QString> taken;
    PlannedTask task;
    try {
        task = control.plan(0, job, profile, taken, {}, {});
    } catch (const std::exception& e) {
        ADD_FAILURE() << "planning failed: " << e.what();
        return {};
    }
    QString ended;
    QString error;
    QObject::connect(&control, &BatchService::rowEnded,
                     [&](int, TaskState state, const QString& e, const QString& o) {
                         ended = state == TaskState::Finished ? o : QString();
                         error = e;
                     });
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

} // namespace
