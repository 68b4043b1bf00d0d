// Program start: splash, main window, message loop.
#include "app/ErrorReport.h"
#include "app/GlobalObject.h"
#include "app/WinCover.h"
#include "app/WinMain.h"
#include "appearance/Skins.h"

int main(int argc, char** argv) {
    quarn::QuarnApplication app(argc, argv);
    quarn::initAppearanceResources();
    // The video edition's name until the main window sets the edition's own.
    QApplication::setApplicationName(
        QString::fromLatin1(quarn::editionInfo(quarn::Edition::Video).productName));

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
