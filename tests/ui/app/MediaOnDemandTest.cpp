// The window program's way of loading FFmpeg and SDL on first use. This test program is linked
// as the program is (entry points instead of the libraries, cmake/MediaOnDemand.cmake): no media
// library is mapped until the main window has painted itself, the window then loads them in
// the background, and with them it probes, previews and converts a real file.
#include "media/ondemand/MediaOnDemand.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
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

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::test;

namespace {

constexpr int H264Profile = 103;

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        text += n + ' ';
    }
    return text;
}

// Notes which media libraries were mapped once the watched window's first paint was done
// (the moment the window program's start-up ends).
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) { window->installEventFilter(this); }
    bool done = false;
    std::vector<std::string> mapped;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            // Posted before the window's own after-paint work, which starts the loading.
            QTimer::singleShot(0, this, [this] {
                mapped = ondemand::mappedLibraries();
                done = true;
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

TEST(MediaOnDemandTest, LibrariesLoadAfterTheFirstPaintAndTheWindowPreviewsAndConverts) {
    initAppearanceResources();
    TempDir dir;
    dir.copyShippedSettings();
    {
        IniFile ini(dir.file("quarnmkvconverter.ini"));
        ini.writeString(settings::Section, settings::OutPutDir, dir.file("out"));
        ini.writeInteger(settings::Section, settings::FormatCode, H264Profile);
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
    }
    ScriptedDialogs dialogs;
    EXPECT_TRUE(ondemand::mappedLibraries().empty()) << joined(ondemand::mappedLibraries());

    auto window = std::make_unique<TfrmMain>(dir.path());
    FirstPaint firstPaint(window.get());
    window->show();
    ASSERT_TRUE(waitUntil([&] { return firstPaint.done; }));
    EXPECT_TRUE(firstPaint.mapped.empty()) << joined(firstPaint.mapped);

    // Loaded in the background after the paint, the players' audio started with them.
    ASSERT_TRUE(waitUntil([] { return ondemand::mappedLibraries().size() == 7; }, 30000))
        << joined(ondemand::mappedLibraries());
    ASSERT_TRUE(waitUntil([] { return TFFPlayer::LibrariesLoaded(); }));

    dialogs.fileAnswers.enqueue({fixtures::h264AacMp4()});
    window->Add();
    MediaListModel* model = window->lvFiles()->model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->row(0).length, "3");

    TPreviewPanel& panel = *window->previewPanel();
    QTest::mouseClick(panel.imgbtnPlay(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return panel.pan1()->paintedCount() > 2; }));
    QTest::mouseClick(panel.imgbtnStop(), Qt::LeftButton);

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

} // namespace
