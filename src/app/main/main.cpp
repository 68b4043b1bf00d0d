// Program start: splash, main window, message loop.
#include "app/ErrorReport.h"
#include "app/GlobalObject.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "appearance/Skins.h"

int main(int argc, char** argv) {
    quarn::QuarnApplication app(argc, argv);
    // Before the splash: the first window fixes the windows' class name from it.
    quarn::setEditionNames(quarn::builtEdition());
    quarn::initAppearanceResources();

    auto* cover = new quarn::TfrmCover(quarn::dataFolder(), nullptr);
    cover->show();
    cover->repaint();
    QApplication::processEvents();

    quarn::TfrmMain mainWindow;
    // The splash watches the main window through a guarded pointer set after its creation.
    cover->setMainWindow(&mainWindow);
    mainWindow.show();
    // The splash stays in front until its timer closes it.
    cover->raise();
    return QApplication::exec();
}
