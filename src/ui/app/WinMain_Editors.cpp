// The main window's editors of one row: "&Trim" (one window, kept for later showings) and
// "&Video Effect && Water Mark" (a new dialog for every opening). Both work on the selected
// row's job, stop the main preview first and are modal.
#include "ui/app/WinMain.h"

#include "catalogue/Catalogue.h"
#include "catalogue/ProfileStore.h"
#include "media/Libraries.h"
#include "ui/conversion/MediaList.h"
#include "ui/effects/WinWaterMark.h"
#include "ui/preview/PreviewPanel.h"
#include "ui/preview/WinTrim.h"

#include <QPlainTextEdit>

namespace quarn {

EditorHost TfrmMain::editorHost() {
    EditorHost host;
    host.libraryFolder = codecLibraryFolder();
    host.appendLog = [this](const QString& line) { m_mmoLog->appendPlainText(line); };
    return host;
}

int TfrmMain::editorRow() {
    int row = m_lvFiles->selectedRow();
    if (row < 0 && m_lvFiles->model()->rowCount() > 0) {
        row = 0;
        m_lvFiles->selectRow(row);
        m_lvFiles->setFocus();
    }
    return row;
}

void TfrmMain::Trim(bool modal) {
    const int row = editorRow();
    TlvFilesRecord* job = m_lvFiles->model()->record(row);
    if (!job) {
        return;
    }
    stopPlayer();
    if (!m_trim) {
        m_trim = new TfrmTrim(this);
        m_trim->setHost(editorHost());
        // The job record may have changed: the list file keeps it.
        connect(m_trim, &QDialog::finished, this, &TfrmMain::queueListSave);
    }
    m_trim->setKeepsPicture(
        m_profiles->current().value(QStringLiteral("paraVideoEncoder"), QString()) == KeepOriginal);
    MediaListModel* model = m_lvFiles->model();
    auto setColumn = [model, row](const QString& text) { model->setText(row, ColTrimmed, text); };
    if (modal) {
        m_trim->showFor(job, setColumn);
    } else {
        m_trim->prepare(job, setColumn);
        m_trim->show();
    }
}

void TfrmMain::WaterMark(bool modal) {
    const int row = editorRow();
    TlvFilesRecord* job = m_lvFiles->model()->record(row);
    if (!job) {
        return;
    }
    stopPlayer();
    delete m_waterMark;
    m_waterMark = new TfrmWaterMark(this, editorHost());
    connect(m_waterMark, &QDialog::finished, this, &TfrmMain::queueListSave);
    if (modal) {
        m_waterMark->showFor(job);
    } else {
        m_waterMark->prepare(job);
        m_waterMark->show();
    }
}

} // namespace quarn
