// Every profile of the MKV edition, with the choices the program is installed with, converts
// a sample file into the profile's container with the profile's codecs.
#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "conversion/RunControl.h"
#include "conversion/TlvFilesRecord.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/TFFmpegVCL.h"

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

TEST(Profiles, EveryMkvEditionProfileConvertsWithItsInstalledChoices) {
    test::TempDir dir;
    const QString settings = dir.file("quarnmkvconverter.ini");
    QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvconverter.ini"), settings);
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    const QString catalogueFile = QStringLiteral(QUARN_SOURCE_DIR "/data/quarnmkvformat.ini");
    const Catalogue catalogue(catalogueFile);
    const UserProfiles user(settings);
    IniFile ini(settings);

    for (int code : allProfileCodes(Edition::Mkv)) {
        const QString name = profileName(Edition::Mkv, code);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(code).arg(name).toStdString());
        const QString out = dir.file(QStringLiteral("out%1").arg(code));
        ini.writeString(settings::Section, settings::OutPutDir, out);
        ini.writeInteger(settings::Section, settings::FormatCode, code);

        TFFmpegVCL encoder;
        RunControl control(encoder, settings, catalogueFile);
        TlvFilesRecord job;
        job.SourceFile = fixtures::h264AacMp4();
        job.TrimLength = 2000000; // two seconds are enough to show the streams
        QSet<QString> taken;
        PlannedTask task;
        ASSERT_NO_THROW(task = control.planTask(0, job, taken, {}, {}));
        QString ended;
        QString error;
        QObject::connect(&control, &RunControl::taskEnded,
                         [&](int, int, bool finished, bool, const QString& e, const QString& o) {
                             ended = finished ? o : QString();
                             error = e;
                         });
        QEventLoop loop;
        QObject::connect(&control, &RunControl::batchEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        control.start({task});
        loop.exec();
        ASSERT_FALSE(ended.isEmpty()) << error.toStdString();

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

} // namespace
