// The window program's way to the media engine: it links no media library and loads the engine
// module after its first paint. This test program is linked as the program is (the windows and
// the engine's interfaces only): no media library is mapped until the main window has painted
// itself, the window then loads the module as built, and with it probes, previews and converts
// a real file. A module that cannot be used is named and the window stays up without its
// media commands.
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/Engine.h"
#include "media/TFFPlayer.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/preview/PreviewPanel.h"
#include "ui/widgets/FrameSurface.h"
#include "ui/widgets/Skins.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "PlayerHarness.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

namespace {

constexpr int H264Profile = 103;
// The families the engine brings in, and the module itself.
const QStringList EngineFiles = {"libavutil.so",  "libswresample.so", "libswscale.so",
                                 "libavcodec.so", "libavformat.so",   "libavfilter.so",
                                 "libSDL2",       "libquarnengine.so"};

bool mapsEveryEngineFile(const QStringList& mapped) {
    for (const QString& family : EngineFiles) {
        if (mapped.filter(family).isEmpty()) {
            return false;
        }
    }
    return true;
}

// Notes which media libraries were mapped once the watched window's first paint was done
// (the moment the window program's start-up ends).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool done = false;
    QStringList mapped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            // Posted before the window's own after-paint work, which starts the loading.
            QTimer::singleShot(0, this, [this] {
                mapped = mappedMediaLibraries();
                done = true;
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

class EngineModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        initAppearanceResources();
        dir.copyShippedSettings();
        IniFile ini(dir.file("quarnmkvconverter.ini"));
        ini.writeString(settings::Section, settings::OutPutDir, dir.file("out"));
        ini.writeInteger(settings::Section, settings::FormatCode, H264Profile);
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
    }

    TempDir dir;
    ScriptedDialogs dialogs;
};

TEST_F(EngineModuleTest, LoadsAfterTheFirstPaintAndTheWindowPreviewsAndConverts) {
    EXPECT_EQ(mappedMediaLibraries(), QStringList());
    auto window = std::make_unique<TfrmMain>(dir.path());
    EXPECT_EQ(window->batch(), nullptr) << "the engine was taken up before the first paint";
    FirstPaint firstPaint(window.get());
    window->show();
    ASSERT_TRUE(waitUntil([&] { return firstPaint.done; }));
    EXPECT_EQ(firstPaint.mapped, QStringList());

    // Loaded in the background after the paint, the players' audio started with it.
    ASSERT_TRUE(waitUntil([] { return mapsEveryEngineFile(mappedMediaLibraries()); }, 30000))
        << mappedMediaLibraries().join(' ').toStdString();
    ASSERT_TRUE(waitUntil([] { return TFFPlayer::LibrariesLoaded(); }));
    EXPECT_EQ(engineProblem(), QString());
    ASSERT_NE(window->batch(), nullptr);

    dialogs.fileAnswers.enqueue({fixtures::h264AacMp4()});
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    MediaListModel* model = window->lvFiles()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->row(0).length, "3");

    // The module's player emits what the panel connected to: pictures, positions, states.
    TPreviewPanel& panel = *window->previewPanel();
    QTest::mouseClick(panel.imgbtnPlay(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel.pan1()->paintedCount() > 2; }));
    ASSERT_TRUE(waitUntil([&] { return panel.lblTime()->text() != "00:00:00"; }));
    QTest::mouseClick(panel.imgbtnStop(), Qt::LeftButton);
    EXPECT_FALSE(panel.player().IsOpen());

    window->Start();
    EXPECT_EQ(model->row(0).progress, "100%");
    const ProbedFile out = ffprobe(dir.file("out/h264_aac_(new).mp4"));
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_EQ(out.first("video")->codec, "h264");
    EXPECT_EQ(out.first("video")->width, 320);
    EXPECT_EQ(out.first("audio")->codec, "aac");

    dialogs.answers.enqueue(true);
    window->close();
}

// Files handed to a window whose engine has not been loaded yet (it has not painted) wait for
// the engine instead of being refused.
TEST_F(EngineModuleTest, FilesGivenBeforeTheLoadWaitForIt) {
    TfrmMain window(dir.path());
    EXPECT_FALSE(engineLoadFinished());
    window.addFiles({fixtures::h264AacMp4()});
    EXPECT_TRUE(engineLoadFinished());
    EXPECT_EQ(engineProblem(), QString());
    ASSERT_EQ(window.lvFiles()->model()->rowCount(), 1);
    EXPECT_EQ(window.lvFiles()->model()->row(0).length, "3");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A module that cannot be used: the file it should be, and what the message names.
struct BadModule {
    const char* name;
    std::function<QString(const TempDir&)> make; // answers the module's path
    const char* named;                           // a part of the message
};

void PrintTo(const BadModule& module, std::ostream* out) {
    *out << module.name;
}

class BadModuleTest : public EngineModuleTest, public ::testing::WithParamInterface<BadModule> {};

TEST_P(BadModuleTest, IsNamedAndTheMediaCommandsAreTurnedOff) {
    const QString path = GetParam().make(dir);
    setEngineModulePath(path);
    TfrmMain w(dir.path());
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.mediaProblem().isEmpty(); }, 10000));
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0].icon, MessageIcon::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains(path)) << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(dialogs.shown[0].text.contains(GetParam().named))
        << dialogs.shown[0].text.toStdString();
    EXPECT_EQ(mappedMediaLibraries().filter("libav"), QStringList());
    for (const char* name : {"btnAdd", "btnStart", "btnStart2", "imgbtnPlay"}) {
        SCOPED_TRACE(name);
        auto* control = w.findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(control);
        EXPECT_FALSE(control->isEnabled());
        EXPECT_EQ(control->toolTip(), w.mediaProblem());
    }
    EXPECT_FALSE(w.action(QStringLiteral("Add1"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("Start1"))->isEnabled());
    // Ctrl+O is the Add entry's: nothing opens. Files dropped or handed over are refused with
    // the message instead of being read.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    w.addFiles({fixtures::h264AacMp4()});
    EXPECT_EQ(w.lvFiles()->model()->rowCount(), 0);
    EXPECT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown.last().text, w.mediaProblem());
    EXPECT_TRUE(w.isVisible());
    dialogs.answers.enqueue(true);
    w.close();
}

INSTANTIATE_TEST_SUITE_P(
    Modules, BadModuleTest,
    ::testing::Values(
        BadModule{"Missing", [](const TempDir& d) { return d.file("lib/quarn/libquarnengine.so"); },
                  "libquarnengine.so: no such file"},
        BadModule{"NotALibrary",
                  [](const TempDir& d) {
                      QFile f(d.file("libquarnengine.so"));
                      f.open(QIODevice::WriteOnly);
                      f.write("not a library\n");
                      return f.fileName();
                  },
                  "file too short"},
        // A real library without the engine's entry points.
        BadModule{"NoEntryPoints", [](const TempDir&) { return QStringLiteral(QUARN_API_LIBRARY); },
                  "is no media engine module"},
        BadModule{"OtherVersion",
                  [](const TempDir&) { return QStringLiteral(QUARN_OTHER_VERSION_MODULE); },
                  "a media engine of version 0"}),
    [](const ::testing::TestParamInfo<BadModule>& info) { return std::string(info.param.name); });

} // namespace
