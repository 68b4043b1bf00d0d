// The main window's preview panel: where it sits, what it may ask of the media list, Play by
// double click and after Add, and stopping the player before anything that competes with it.
#include "ui/app/WinMain.h"

#include "media/Libraries.h"

#include "media/TFFPlayer.h"
#include "ui/conversion/MediaList.h"
#include "ui/preview/PreviewPanel.h"

#include <QEvent>
#include <QFrame>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quarn {

void TfrmMain::buildPreview() {
    m_preview = new TPreviewPanel(m_context->settings(), m_pnlPreview);
    auto* layout = new QVBoxLayout(m_pnlPreview);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
    m_pnlPreview->setFrameShape(QFrame::NoFrame);
    // The panel keeps the width its picture and rows ask for; the list takes the rest.
    m_pnlPreview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    TPreviewPanel::Host host;
    host.listIsEmpty = [this] { return m_lvFiles->model()->rowCount() == 0; };
    host.pickFile = [this] {
        int row = m_lvFiles->selectedRow();
        if (row < 0) {
            row = 0;
            m_lvFiles->selectRow(row);
            m_lvFiles->setFocus();
        }
        return m_lvFiles->model()->row(row).caption();
    };
    host.runAdd = [this] { Add(); };
    host.appendLog = [this](const QString& line) { m_mmoLog->appendPlainText(line); };
    host.openFolder = [this](const QString& folder) {
        if (openFolder) {
            openFolder(folder);
        }
    };
    host.libraryFolder = codecLibraryFolder();
    m_preview->setHost(std::move(host));
    // A double click on the list with a row selected plays it (the first click selects).
    m_lvFiles->viewport()->installEventFilter(this);
    // The codec libraries and the audio subsystem are started once the engine has loaded
    // (engineLoaded), or by the first player that starts before that.
}

void TfrmMain::loadPlayerLibraries() {
    if (!TFFPlayer::LibrariesLoaded() &&
        !TFFPlayer::LoadLibraries(m_preview->host().libraryFolder)) {
        m_mmoLog->appendPlainText(TFFPlayer::LastLoadError());
    }
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lvFiles->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_lvFiles->selectedRow() >= 0) {
        Play();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

TFFPlayer& TfrmMain::player() const {
    return m_preview->player();
}

void TfrmMain::Play() {
    m_preview->Play();
}

void TfrmMain::stopPlayer() {
    m_preview->stopPlayer();
}

void TfrmMain::closePlayer() {
    if (m_preview->playerMade()) {
        m_preview->player().Stop(false);
    }
}

void TfrmMain::resetPreviewPanel() {
    m_preview->resetAtShow();
}

} // namespace quarn
