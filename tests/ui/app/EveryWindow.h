// What the sweeps over every window share: a shown main window with one file in its list
// (selected), and each of the other windows opened over it in turn.
#pragma once

#include "ui/app/WinAbout.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/conversion/WinProgress.h"
#include "ui/effects/WinFileInfo.h"
#include "ui/effects/WinWaterMark.h"
#include "ui/preferences/WinPreference.h"
#include "ui/preview/WinCrop.h"
#include "ui/preview/WinTrim.h"
#include "ui/widgets/Skins.h"
#include "ui/widgets/directory.h"

#include "Fixtures.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quarn::test {

class MainWindowWithAFile : public ::testing::Test {
protected:
    void SetUp() override {
        initAppearanceResources();
        dir.copyShippedSettings();
        window = std::make_unique<TfrmMain>(dir.path());
        window->show();
        dialogs.fileAnswers.enqueue({fixtures::h264AacMp4()});
        window->Add();
        ASSERT_EQ(window->lvFiles()->model()->rowCount(), 1);
        window->lvFiles()->selectRow(0);
    }
    void TearDown() override {
        dialogs.answers.enqueue(true);
        window->close();
    }

    // Opens each window but the main one, hands it to `visit` (which shows it) and closes it:
    // progress, trim, crop, watermark, file information, preferences, about, folder chooser.
    void visitOtherWindows(const std::function<void(QWidget*)>& visit) {
        const QImage noPicture;
        TfrmProgress progress(*window->batch(), noPicture,
                              IniFile(dir.file("quarnmkvconverter.ini")), window.get());
        visit(&progress);
        progress.close();

        window->Trim(false);
        visit(window->findChild<TfrmTrim*>());
        window->findChild<TfrmTrim*>()->reject();

        TfrmCrop crop(window->lvFiles()->model()->record(0), window.get());
        visit(&crop);
        crop.reject();

        window->WaterMark(false);
        visit(window->findChild<TfrmWaterMark*>());
        window->findChild<TfrmWaterMark*>()->reject();

        TfrmFileInfo info(window.get());
        info.fill(fixtures::h264AacMp4());
        visit(&info);
        info.close();

        visit(window->showPreferences(false));
        window->findChild<TfrmPreference*>()->close();
        visit(window->showAbout(false));
        window->findChild<TfrmAbout*>()->close();
        TfmDirectory folders(window.get());
        visit(&folders);
        folders.close();
    }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

} // namespace quarn::test
