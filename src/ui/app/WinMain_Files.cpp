// The main window's media list commands: Add (also by dropping files), Remove, Clear, the
// check commands and the pop-up menu.
#include "ui/app/WinMain.h"

#include "catalogue/ProfileStore.h"
#include "conversion/OutputNaming.h"
#include "core/IniFile.h"
#include "media/SourceFile.h"
#include "media/TAVProbe.h"
#include "ui/conversion/MediaList.h"
#include "ui/effects/WinFileInfo.h"
#include "ui/preview/PreviewPanel.h"
#include "ui/widgets/Dialogs.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace quarn {

void TfrmMain::buildPopupMenu() {
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("pmFiles"));
    m_popup->setAccessibleName(tr("File list menu"));
    auto entry = [this](const char* name, const char* caption, auto slot) {
        QAction* a = m_popup->addAction(tr(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    entry("pmAdd", QT_TR_NOOP("Add"), [this] { Add(); });
    entry("pmRemove", QT_TR_NOOP("Remove"), [this] { Remove(); });
    entry("pmClear", QT_TR_NOOP("Clear"), [this] { Clear(); });
    m_popup->addSeparator();
    entry("pmCrop", QT_TR_NOOP("&Crop"), [this] { Crop(); });
    entry("pmTrim", QT_TR_NOOP("&Trim"), [this] { Trim(); });
    entry("WaterMark2", QT_TR_NOOP("&Video Effect && Water Mark"), [this] { WaterMark(); });
    entry("Infomation1", QT_TR_NOOP("Video Infomation"), [this] {
        const int row = m_lvFiles->selectedRow();
        TlvFilesRecord* record = m_lvFiles->model()->record(row);
        if (!record) {
            return;
        }
        if (!m_fileInfo) {
            m_fileInfo = new TfrmFileInfo(this);
        }
        // The tracks ticked there are the ones the row's conversion keeps, the subtitle chosen
        // the one it draws into the picture.
        if (m_fileInfo->showFor(record->SourceFile, record)) {
            m_lvFiles->model()->recordChanged(row);
        }
    });
    m_popup->addSeparator();
    entry("pmStart", QT_TR_NOOP("Start"), [this] { Start(); });
    connect(m_popup, &QMenu::aboutToShow, this, &TfrmMain::updateRowCommands);
    connect(m_lvFiles, &TlvFiles::contextMenuAt, this, [this](QPoint at) { m_popup->popup(at); });
    connect(m_lvFiles, &TlvFiles::filesDropped, this, &TfrmMain::addFiles);
    // Delete in the list removes the selected row as Remove does.
    auto* remove = new QShortcut(QKeySequence::Delete, m_lvFiles);
    remove->setContext(Qt::WidgetShortcut);
    connect(remove, &QShortcut::activated, this, &TfrmMain::Remove);
}

void TfrmMain::updateRowCommands() {
    const bool rowCommands = m_lvFiles->model()->rowCount() > 0 && m_lvFiles->selectedRow() >= 0;
    for (const char* name : {"CheckAll1", "UncheckAll1", "ReverseCheck1", "Check1", "Uncheck1",
                             "pmRemove", "pmClear", "pmStart", "Infomation1", "Crop1", "pmCrop",
                             "Trim1", "pmTrim", "WaterMark1", "WaterMark2"}) {
        if (QAction* a = action(QLatin1String(name))) {
            a->setEnabled(rowCommands);
        }
    }
    if (m_mediaProblem.isEmpty()) {
        return;
    }
    // Commands that read the row's file need the media libraries.
    for (const char* name : {"pmAdd", "pmStart", "Infomation1", "Crop1", "pmCrop", "Trim1",
                             "pmTrim", "WaterMark1", "WaterMark2"}) {
        if (QAction* a = action(QLatin1String(name))) {
            a->setEnabled(false);
        }
    }
}

void TfrmMain::Add() {
    if (refusedForMissingMedia()) {
        return;
    }
    const QStringList paths = dialogs().openFiles(this, tr("Open"), QString(), addDialogFilter());
    if (!paths.isEmpty()) {
        addFiles(paths);
    }
}

void TfrmMain::addFiles(const QStringList& paths) {
    // Dropped or handed over files too: reading them needs the media libraries.
    if (refusedForMissingMedia()) {
        return;
    }
    IniFile ini = m_context->settings();
    const ConversionProfile& profile = m_profiles->current();
    MediaListModel* model = m_lvFiles->model();
    const int rowsBefore = model->rowCount();
    QSet<QString> taken;
    QStringList refused;
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        if (model->containsCaption(path)) {
            continue;
        }
        // A folder, a named pipe or a device (a pipe would block the probe and freeze the
        // window): said and left out before anything opens it.
        const QString problem = sourceFileProblem(path);
        if (!problem.isEmpty()) {
            refused << problem;
            continue;
        }
        // The same suffix Start uses, so the column shows the name Start writes.
        const QString output =
            outputFileName(ini, path, QStringLiteral(".") + profile.extension, &taken,
                           [this](const QString& t) { dialogs().warning(this, t); });
        if (!m_probe->LoadFile(path)) {
            // Not media, unreadable, or gone: named in the Add's message with the reason.
            QString why = m_probe->LastError();
            // FFmpeg names the file itself first; the line names it already.
            if (why.startsWith(path + QStringLiteral(": "))) {
                why = why.mid(path.size() + 2);
            }
            refused << tr("\"%1\" cannot be added: %2")
                           .arg(path, why.isEmpty() ? tr("not a media file") : why);
            continue;
        }
        const int64_t duration = m_probe->FileStreamInfo().Duration;
        m_probe->Close();
        const int seconds = duration > 0 ? int(duration / 1000000) : 0;
        MediaRow row;
        row.length = row.trimmedLength = QString::number(seconds);
        row.destination = QFileInfo(output).fileName();
        row.record.SelectionIndex = i;
        row.record.SourceFile = path;
        row.record.OutputFile = output;
        row.record.DurationSeconds = seconds;
        row.record.ZoomMode = profile.zoom();
        model->appendRow(std::move(row));
        if (model->rowCount() == 1) {
            m_lvFiles->setupColumns();
        }
    }
    const bool added = model->rowCount() > rowsBefore;
    if (model->rowCount() > 0) {
        m_lvFiles->selectRow(0);
    }
    m_lvFiles->viewport()->update();
    if (!refused.isEmpty()) {
        dialogs().warning(this, refused.join(QLatin1Char('\n')));
    }
    // Play pressed on an empty list waits for the first Add that adds files.
    if (added && m_preview->PlayAfterAdd) {
        m_preview->PlayAfterAdd = false;
        Play();
    }
}

void TfrmMain::Remove() {
    const int row = m_lvFiles->selectedRow();
    if (row < 0) {
        return;
    }
    MediaListModel* model = m_lvFiles->model();
    if (model->rowCount() == 1) {
        stopPlayer();
    }
    model->removeRowAt(row);
    m_lvFiles->selectRow(std::min(row, model->rowCount() - 1));
    m_lvFiles->viewport()->update();
}

void TfrmMain::Clear() {
    MediaListModel* model = m_lvFiles->model();
    if (model->rowCount() == 0) {
        return;
    }
    stopPlayer();
    model->clear();
}

void TfrmMain::CheckAll() {
    m_lvFiles->model()->setAllChecked(true);
}

void TfrmMain::UncheckAll() {
    m_lvFiles->model()->setAllChecked(false);
}

void TfrmMain::ReverseCheck() {
    m_lvFiles->model()->reverseChecks();
}

void TfrmMain::CheckSelected(bool checked) {
    const int row = m_lvFiles->selectedRow();
    if (row >= 0) {
        m_lvFiles->model()->setChecked(row, checked);
    }
}

} // namespace quarn
