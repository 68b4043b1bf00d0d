// The main window's Start and its reactions to the encoder's events: per-row progress and
// outcomes, the progress window's labels, figures and picture, the batch's percentage in the
// caption, task ends, the end-of-batch actions and the summary of failed files. With several
// tasks converting at once the rows show each task's own progress, while the progress window
// and its picture follow the lowest row still converting.
#include "ui/app/WinMain.h"

#include "catalogue/ProfileStore.h"
#include "conversion/BatchService.h"
#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/conversion/MediaList.h"
#include "ui/conversion/WinProgress.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QThread>

#include <algorithm>

namespace quarn {

void TfrmMain::connectBatchEvents() {
    connect(m_batch, &BatchService::rowProgress, this, &TfrmMain::onRowProgress);
    connect(m_batch, &BatchService::rowEnded, this, &TfrmMain::onRowEnded);
    connect(m_batch, &BatchService::rowChanged, this, [this](int row, const QString& text) {
        m_changes.append({m_lvFiles->model()->row(row).caption(), text});
    });
    connect(m_batch, &BatchService::batchEnded, this, &TfrmMain::onBatchEnded);
    connect(m_batch, &BatchService::rowPreview, this, [this](int row, const QImage& picture) {
        if (row == m_batch->followedRow()) {
            ConversionPreview = picture;
        }
    });
}

void TfrmMain::detachBatchEvents() {
    // Progress, row ends and pictures no longer reach the window.
    if (m_batch) {
        m_batch->disconnect(this);
    }
}

void TfrmMain::Start() {
    if (refusedForMissingMedia()) {
        return;
    }
    if (commitFrameSize) {
        commitFrameSize();
    }
    IniFile ini = m_context->settings();
    const int priority = settings::priority(ini);
    if (priority >= 0 && priority <= 3) {
        m_batch->setPriority(TThreadPriority(priority));
    }
    MediaListModel* model = m_lvFiles->model();
    const QList<int> rows = model->checkedRows();
    if (rows.isEmpty()) {
        dialogs().warning(this, tr("Please select a file by clicking the check box!"));
        return;
    }
    stopPlayer();
    m_batchSize = int(rows.size());
    for (int row : rows) {
        model->setOutcome(row, RowOutcome::None);
    }
    m_failures.clear();
    m_losses.clear();
    m_changes.clear();
    m_rowPercent.clear();

    // A file that cannot be set up (gone, unreadable, refused by the profile) fails its own
    // row; the others convert.
    QList<PlannedTask> tasks;
    QSet<QString> taken;
    const SizeQuestion ask = [this](const QString& text) {
        return dialogs().question(
            this, tr("Warning"),
            QCoreApplication::translate("quarn::BuildOptions", text.toUtf8().constData()));
    };
    const BatchService::Warn warn = [this](const QString& t) { dialogs().warning(this, t); };
    // The profile as the settings file names it when the batch starts, read once for every row.
    m_profiles->reload();
    const ConversionProfile profile = m_profiles->current();
    if (const QString notice = m_profiles->noticeOnce(profile); !notice.isEmpty()) {
        warn(notice);
    }
    try {
        for (int row : rows) {
            try {
                tasks << m_batch->plan(row, *model->record(row), profile, taken, ask, warn);
            } catch (const IniWriteError&) {
                throw; // the settings, not the file: nothing can convert
            } catch (const std::exception& e) {
                failRow(row, QString::fromUtf8(e.what()));
            }
        }
    } catch (const std::exception& e) {
        reportError(e);
        return;
    }
    // Planning falls back to the default folder when the output folder cannot be made: the
    // field shows the folder the files go to.
    // (Only when it changed: the field stores what it is given.)
    const QString folderInUse = settings::outputDir(m_context->settings());
    if (m_edDirectory->text() != folderInUse) {
        m_edDirectory->setText(folderInUse);
    }
    for (const BatchService::Refusal& r :
         m_batch->start(tasks, simultaneousTaskCount(settings::simultaneousTasks(ini),
                                                     QThread::idealThreadCount(), tasks))) {
        failRow(r.row, r.reason);
    }
    m_shutDownStarted = false;
    m_titleBeforeBatch = windowTitle();
    showBatchPercent();
    ConversionPreview = QImage();
    if (!m_progress) {
        m_progress = new TfrmProgress(*m_batch, ConversionPreview, m_context->settings(), this);
        // The commands go off as the window closes, not once exec() has returned: the row
        // ends of a stopped batch may be delivered in between.
        connect(m_progress, &QDialog::finished, this, [this] {
            if (m_batch->running()) {
                holdCommands(true);
            }
        });
    }
    // The batch may already have ended (every task failed at once); then there is nothing
    // to show.
    if (m_batch->running()) {
        m_progress->exec();
    }
    waitForBatchEnd();
    setWindowTitle(m_titleBeforeBatch);
    // A shut-down under way is not held up by a box nobody may be there to close, nor is a
    // window that is closing.
    if ((!m_failures.isEmpty() || !m_losses.isEmpty() || !m_changes.isEmpty()) &&
        !m_shutDownStarted && isVisible()) {
        dialogs().warning(this, failedFilesSummary(m_failures, m_losses, m_changes));
    }
}

void TfrmMain::waitForBatchEnd() {
    // Cancel closed the progress window at once; the stopped tasks end when their encoder
    // calls return. Until the batch end arrives the window keeps serving events (the rows get
    // their ends, it repaints) but takes no command: a new Start, a removed row or an editor
    // changing a job record (which the workers still read) would meet a batch that still runs.
    if (m_batch->running()) {
        QEventLoop wait;
        connect(m_batch, &BatchService::batchEnded, &wait, &QEventLoop::quit);
        holdCommands(true);
        wait.exec();
    }
    holdCommands(false);
}

void TfrmMain::holdCommands(bool held) {
    centralWidget()->setEnabled(!held);
    menuBar()->setEnabled(!held);
}

void TfrmMain::showBatchPercent() {
    setWindowTitle(QStringLiteral("%1% - ").arg(m_batch->batchPercent()) + m_titleBeforeBatch);
}

void TfrmMain::onRowProgress(int row, int percent, const TProgressInfo& info) {
    m_lvFiles->model()->setText(row, ColProgress, QStringLiteral("%1%").arg(percent));
    showBatchPercent();
    m_rowPercent[row] = percent;
    if (!m_progress) {
        return;
    }
    const int tasks = int(m_batch->rows().size());
    // Several files at once: every one of them, with its percent and its place in the batch.
    const QList<int> running = m_batch->runningRows();
    if (running.size() > 1) {
        QList<QPair<QString, int>> files;
        QList<int> places;
        for (int runningRow : running) {
            if (runningRow >= 0 && runningRow < m_lvFiles->model()->rowCount()) {
                files.append({QFileInfo(m_lvFiles->model()->row(runningRow).caption()).fileName(),
                              m_rowPercent.value(runningRow)});
                places << m_batch->placeOf(runningRow);
            }
        }
        m_progress->lblOutput()->setText(runningFilesText(files));
        m_progress->lblProgress()->setText(runningCounterText(places, tasks));
    }
    if (row != m_batch->followedRow()) {
        return;
    }
    m_progress->showEstimate(m_batch->estimate(row));
    m_progress->progbarFile()->setValue(percent);
    m_progress->showMeasuring(info.MeasuringLoudness);
    m_progress->lblTime()->setText(tr("%1 Second").arg(info.CurrentTime / 1000000));
    m_progress->lblLength()->setText(tr("%1 Second").arg(info.TotalTime / 1000000));
    m_progress->lblSize()->setText(tr("%1 kb").arg(info.OutputSize / 1000));
    if (running.size() <= 1) {
        // One file converting: its name and its own place in the batch.
        m_progress->lblProgress()->setText(
            runningCounterText({std::min(m_batch->placeOf(row), tasks)}, tasks));
        m_progress->lblOutput()->setText(shortFileCaption(m_lvFiles->model()->row(row).caption()));
    }
}

void TfrmMain::failRow(int row, const QString& reason) {
    MediaListModel* model = m_lvFiles->model();
    model->setOutcome(row, RowOutcome::Failed, reason);
    m_failures.append({model->row(row).caption(), reason});
}

void TfrmMain::onRowEnded(int row, TaskState state, const QString& errorText,
                          const QString& outputFile) {
    MediaListModel* model = m_lvFiles->model();
    showBatchPercent();
    switch (state) {
    case TaskState::Failed:
        failRow(row, errorText);
        return;
    case TaskState::Stopped:
        model->setOutcome(row, RowOutcome::Stopped);
        return;
    case TaskState::NotStarted:
        model->setOutcome(row, RowOutcome::NotConverted);
        return;
    default:
        break;
    }
    // A finished task's error text tells what a damaged source lost.
    if (errorText.isEmpty()) {
        model->setOutcome(row, RowOutcome::Finished);
    } else {
        model->setOutcome(row, RowOutcome::WithLosses, errorText);
        m_losses.append({model->row(row).caption(), errorText});
    }
    model->setText(row, ColDestination, QFileInfo(outputFile).fileName());
    if (TlvFilesRecord* record = model->record(row)) {
        record->OutputFile = outputFile;
    }
    // The window followed this row until it ended when no earlier one is still converting.
    const int followed = m_batch->followedRow();
    if (m_progress && (followed < 0 || m_batch->placeOf(followed) > m_batch->placeOf(row))) {
        m_progress->progbarFile()->setValue(100);
    }
    // End actions come after the batch's last task to end (whichever row that is). One whose
    // end arrives while the user is closing the window (Cancel) gets none: closing stops the
    // batch.
    if (m_batch->endedCount() != m_batchSize || !m_progress || m_progress->isClosing()) {
        return;
    }
    if (m_progress->ckOpen()->isChecked() && openFolder) {
        openFolder(settings::outputDir(m_context->settings()));
    }
    if (m_progress->ckShutDown()->isChecked() && shutDown) {
        m_shutDownStarted = true;
        shutDown();
    }
}

void TfrmMain::onBatchEnded() {
    if (m_progress && m_progress->isVisible()) {
        m_progress->close();
    }
    queueDestinations();
}

} // namespace quarn
