// Helpers for the editors' window tests: moving a slider with the keyboard as a user does, and
// a main window on a private data folder that converts into a folder of its own. Waiting on the
// UI thread's events comes from the player tests' harness.
#pragma once

#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"

#include "PlayerHarness.h"
#include "ScriptedDialogs.h"
#include "TempDir.h"

#include <QAbstractSlider>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace quarn::test {

// Moves a slider to `value` with the keys a user presses on it (Page Up/Down, then arrows).
inline void slideTo(QAbstractSlider* slider, int value) {
    slider->setFocus(Qt::OtherFocusReason);
    for (int guard = 0; slider->value() != value && guard < 2000; ++guard) {
        const int gap = value - slider->value();
        const bool page = std::abs(gap) >= slider->pageStep();
        // A horizontal slider: Page Up and Right raise the value.
        QTest::keyClick(slider, gap > 0 ? (page ? Qt::Key_PageUp : Qt::Key_Right)
                                        : (page ? Qt::Key_PageDown : Qt::Key_Left));
    }
}

// The main window on a copy of the shipped catalogue and settings, converting to "out" with the
// H.264 profile at 320x240.
class EditorMainWindow {
public:
    EditorMainWindow() {
        dir.copyShippedSettings();
        IniFile ini(dir.file("quarnmkvconverter.ini"));
        ini.writeString(settings::Section, settings::OutPutDir, outDir());
        ini.writeInteger(settings::Section, settings::FormatCode, 103);
        ini.writeString("formatInfo103", "paraVideoSize", "320x240");
        window = std::make_unique<TfrmMain>(dir.path());
        window->openFolder = [](const QString&) {};
        window->shutDown = [] {};
        window->show();
    }
    ~EditorMainWindow() {
        dialogs.answers.enqueue(true);
        window->close();
    }
    QString outDir() const { return dir.file("out"); }
    QStringList outputs() const { return QDir(outDir()).entryList(QDir::Files, QDir::Name); }
    MediaListModel* model() const { return window->lvFiles()->model(); }

    TempDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TfrmMain> window;
};

} // namespace quarn::test
