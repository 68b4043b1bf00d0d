// The main window's "&Crop" command: the crop editor on the selected row.
#include "app/WinMain.h"

#include "conversion/MediaList.h"
#include "preview/WinCrop.h"

namespace quarn {

void TfrmMain::Crop() {
    MediaListModel* model = m_lvFiles->model();
    if (model->rowCount() == 0) {
        return;
    }
    int row = m_lvFiles->selectedRow();
    if (row < 0) {
        row = 0;
        m_lvFiles->selectRow(row);
        m_lvFiles->setFocus();
    }
    TlvFilesRecord* job = model->record(row);
    if (job == nullptr) {
        return;
    }
    stopPlayer();
    // A new editor for every opening; the last one stays (stopped) until the next.
    delete m_crop;
    m_crop = new TfrmCrop(job, this);
    m_crop->exec();
}

} // namespace quarn
