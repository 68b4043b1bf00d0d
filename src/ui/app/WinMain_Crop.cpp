// The main window's "&Crop" command: the crop editor on the selected row.
#include "ui/app/WinMain.h"

#include "ui/conversion/MediaList.h"
#include "ui/preview/WinCrop.h"

namespace quarn {

void TfrmMain::Crop() {
    TlvFilesRecord* job = m_lvFiles->model()->record(editorRow());
    if (job == nullptr) {
        return;
    }
    stopPlayer();
    // A new editor for every opening; the last one stays (stopped) until the next.
    delete m_crop;
    m_crop = new TfrmCrop(job, this);
    connect(m_crop, &QDialog::finished, this, &TfrmMain::queueListSave);
    m_crop->exec();
}

} // namespace quarn
