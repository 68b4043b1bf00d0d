// The main window's list file: the media list comes back as it was when the program last ran
// (after an exit, a crash or a power cut), and every change is written at once.
#include "ui/app/WinMain.h"

#include "catalogue/ProfileStore.h"
#include "conversion/BatchService.h"
#include "conversion/ListFile.h"
#include "conversion/OutputNaming.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/conversion/MediaList.h"
#include "ui/widgets/Dialogs.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSet>
#include <QTimer>

namespace quarn {

QString TfrmMain::listFile() const {
    return listFilePath(m_context->SettingsFile());
}

void TfrmMain::restoreList() {
    MediaListModel* model = m_lvFiles->model();
    if (settings::restoreList(m_context->settings())) {
        ListLoad load = readListFile(listFile());
        if (!load.problem.isEmpty()) {
            m_restoreMessage = load.problem;
            m_listWritable = load.keptAs != listFile();
        }
        QStringList missing;
        const QList<ListEntry> rows = restoredRows(
            std::move(load.rows), [](const QString& path) { return QFileInfo(path).isFile(); },
            &missing);
        if (!missing.isEmpty()) {
            m_restoreMessage = tr("These files of the list no longer exist; their rows are marked "
                                  "\"Missing\" and unchecked:\n") +
                               missing.join(QLatin1Char('\n'));
        }
        if (!rows.isEmpty()) {
            model->setEntries(rows);
            m_lvFiles->setupColumns();
            m_lvFiles->selectRow(0);
        }
    }
    // Connected after the restore: what came back is written with the first change.
    connect(model, &MediaListModel::listChanged, this, &TfrmMain::queueListSave);
    connect(model, &MediaListModel::listChanged, this, &TfrmMain::queueDestinations);
    queueDestinations();
}

void TfrmMain::queueDestinations() {
    if (m_destinationsQueued) {
        return;
    }
    m_destinationsQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_destinationsQueued = false;
        showNextDestinations();
    });
}

void TfrmMain::showNextDestinations() {
    if (m_batch && m_batch->running()) {
        return;
    }
    const QString folder = settings::folderSetting(m_context->settings(), settings::OutPutDir);
    const QString suffix = QStringLiteral(".") + m_profiles->current().extension;
    MediaListModel* model = m_lvFiles->model();
    // As Start hands the names out: in list order, to the checked rows; an unchecked row
    // shows the name it would get if it were checked now.
    QSet<QString> taken;
    for (int row = 0; row < model->rowCount(); ++row) {
        const MediaRow& r = model->row(row);
        QSet<QString> unchecked = r.checked ? QSet<QString>() : taken;
        const QString name = QFileInfo(nextOutputName(folder, r.record.SourceFile, suffix,
                                                      r.checked ? &taken : &unchecked))
                                 .fileName();
        if (r.destination != name) {
            model->setText(row, ColDestination, name);
        }
    }
}

void TfrmMain::reportRestoredList() {
    if (m_restoreMessage.isEmpty()) {
        return;
    }
    // After the showing, so that the window is on screen under the message.
    QTimer::singleShot(0, this, [this] {
        const QString message = std::exchange(m_restoreMessage, {});
        if (!message.isEmpty()) {
            dialogs().warning(this, message);
        }
    });
}

void TfrmMain::queueListSave() {
    if (m_listSaveQueued || !m_listWritable) {
        return;
    }
    // One write for all the changes of one step (a check of every row, an Add of many files).
    m_listSaveQueued = true;
    QTimer::singleShot(0, this, &TfrmMain::flushList);
}

void TfrmMain::flushList() {
    if (std::exchange(m_listSaveQueued, false)) {
        saveList();
    }
}

void TfrmMain::saveList() {
    QString error;
    if (writeListFile(listFile(), m_lvFiles->model()->entries(), &error)) {
        m_listWriteReported = false;
        return;
    }
    const QString message =
        tr("The list of files could not be saved to %1: %2").arg(listFile(), error);
    m_mmoLog->appendPlainText(message);
    // Said once until a write succeeds again; the previous list file stays as it was.
    if (!std::exchange(m_listWriteReported, true) && isVisible()) {
        dialogs().warning(this, message);
    }
}

} // namespace quarn
