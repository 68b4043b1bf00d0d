// The main window's Start and its reactions to the encoder's events: per-row progress and
// outcomes, the progress window's labels, figures and picture, the batch's percentage in the
// caption, task ends, the end-of-batch actions and the summary of failed files. With several
// tasks converting at once the rows show each task's own progress, while the progress window
// and its picture follow the lowest row still converting.
#include "ui/app/WinMain.h"

#include "conversion/RunControl.h"
#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/TFFmpegVCL.h"
#include "ui/conversion/MediaList.h"
#include "ui/conversion/WinProgress.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QThread>

#include <algorithm>

namespace quarn {

void TfrmMain::connectEncoderEvents() {
    connect(m_runControl, &RunControl::rowProgress, this, &TfrmMain::onRowProgress);
    connect(m_runControl, &RunControl::taskEnded, this,
            [this](int task, int row, bool, bool, const QString& error, const QString& out,
                   TaskState state) { onTaskEnded(task, row, state, error, out); });
    connect(m_runControl, &RunControl::batchEnded, this, &TfrmMain::onBatchEnded);
    connect(m_encoder.get(), &TFFmpegVCL::OnPreviewBitmap, this, [this](const TPreviewInfo& info) {
        if (info.Bitmap.width() > 0 && info.Bitmap.height() > 0 &&
            info.TaskIndex == m_runControl->followedTask()) {
            ConversionPreview = info.Bitmap;
        }
    });
}

void TfrmMain::detachEncoderEvents() {
    // The preview picture stays connected; progress, task ends and frames no longer reach the
    // window.
    if (!m_encoder) {
        return;
    }
    m_encoder->setOnCustomHook({});
    m_runControl->disconnect(this);
}

void TfrmMain::Start() {
    if (refusedForMissingMedia()) {
        return;
    }
    if (commitFrameSize) {
        commitFrameSize();
    }
    IniFile ini(m_context->SettingsFile());
    const int priority = settings::priority(ini);
    if (priority >= 0 && priority <= 3) {
        m_encoder->setThreadPriority(TThreadPriority(priority));
    }
    MediaListModel* model = m_lvFiles->model();
    const QList<int> rows = model->checkedRows();
    if (rows.isEmpty()) {
        dialogs().warning(this, QStringLiteral("Please select a file by clicking the check box!"));
        return;
    }
    stopPlayer();
    m_encoder->ClearTasks();
    m_batchSize = int(rows.size());
    for (int row : rows) {
        model->setOutcome(row, RowOutcome::None);
    }
    m_failures.clear();
    m_losses.clear();
    m_taskPercent.clear();

    // A file that cannot be set up (gone, unreadable, refused by the profile) fails its own
    // row; the others convert.
    QList<PlannedTask> tasks;
    QSet<QString> taken;
    const SizeQuestion ask = [this](const QString& text) {
        return dialogs().question(this, QStringLiteral("Warning"), text);
    };
    const RunControl::Warn warn = [this](const QString& t) { dialogs().warning(this, t); };
    try {
        for (int row : rows) {
            try {
                tasks << m_runControl->planTask(row, *model->record(row), taken, ask, warn);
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
    const QString folderInUse = settings::outputDir(IniFile(m_context->SettingsFile()));
    if (m_edDirectory->text() != folderInUse) {
        m_edDirectory->setText(folderInUse);
    }
    for (const RunControl::Refusal& r :
         m_runControl->start(tasks, simultaneousTaskCount(settings::simultaneousTasks(ini),
                                                          QThread::idealThreadCount(), tasks))) {
        failRow(r.row, r.reason);
    }
    m_shutDownStarted = false;
    m_titleBeforeBatch = windowTitle();
    showBatchPercent();
    ConversionPreview = QImage();
    if (!m_progress) {
        m_progress =
            new TfrmProgress(*m_encoder, ConversionPreview, m_context->SettingsFile(), this);
        connect(m_progress, &TfrmProgress::pausedChanged, m_runControl, &RunControl::setPaused);
        // The commands go off as the window closes, not once exec() has returned: the row
        // ends of a stopped batch may be delivered in between.
        connect(m_progress, &QDialog::finished, this, [this] {
            if (m_encoder->IsWorking()) {
                holdCommands(true);
            }
        });
    }
    // The batch may already have ended (every task failed at once); then there is nothing
    // to show.
    if (m_encoder->IsWorking()) {
        m_progress->exec();
    }
    waitForBatchEnd();
    setWindowTitle(m_titleBeforeBatch);
    // A shut-down under way is not held up by a box nobody may be there to close, nor is a
    // window that is closing.
    if ((!m_failures.isEmpty() || !m_losses.isEmpty()) && !m_shutDownStarted && isVisible()) {
        dialogs().warning(this, failedFilesSummary(m_failures, m_losses));
    }
}

void TfrmMain::waitForBatchEnd() {
    // Cancel closed the progress window at once; the stopped tasks end when their encoder
    // calls return. Until the batch end arrives the window keeps serving events (the rows get
    // their ends, it repaints) but takes no command: a new Start, a removed row or an editor
    // changing a job record (which the workers still read) would meet a batch that still runs.
    if (m_encoder->IsWorking()) {
        QEventLoop wait;
        connect(m_runControl, &RunControl::batchEnded, &wait, &QEventLoop::quit);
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
    setWindowTitle(QStringLiteral("%1% - ").arg(m_runControl->batchPercent()) + m_titleBeforeBatch);
}

void TfrmMain::onRowProgress(int row, int percent, const TProgressInfo& info) {
    m_lvFiles->model()->setText(row, ColProgress, QStringLiteral("%1%").arg(percent));
    showBatchPercent();
    m_taskPercent[info.TaskIndex] = percent;
    if (!m_progress) {
        return;
    }
    const int tasks = m_encoder->TaskCount();
    // Several files at once: every one of them, with its percent and its place in the batch.
    const QList<int> running = m_runControl->runningTasks();
    if (running.size() > 1) {
        QList<QPair<QString, int>> files;
        QList<int> places;
        for (int task : running) {
            const int taskRow = m_runControl->TaskItems.value(task, -1);
            if (taskRow >= 0 && taskRow < m_lvFiles->model()->rowCount()) {
                files.append({QFileInfo(m_lvFiles->model()->row(taskRow).caption).fileName(),
                              m_taskPercent.value(task)});
                places << task + 1;
            }
        }
        m_progress->lblOutput()->setText(runningFilesText(files));
        m_progress->lblProgress()->setText(runningCounterText(places, tasks));
    }
    if (info.TaskIndex != m_runControl->followedTask()) {
        return;
    }
    m_progress->showEstimate(m_runControl->estimate(info.TaskIndex));
    m_progress->progbarFile()->setValue(percent);
    m_progress->lblTime()->setText(QStringLiteral("%1 Second").arg(info.CurrentTime / 1000000));
    m_progress->lblLength()->setText(QStringLiteral("%1 Second").arg(info.TotalTime / 1000000));
    m_progress->lblSize()->setText(QStringLiteral("%1 kb").arg(info.OutputSize / 1000));
    if (running.size() <= 1) {
        // One file converting: its name and its own place in the batch.
        m_progress->lblProgress()->setText(
            runningCounterText({std::min(info.TaskIndex + 1, tasks)}, tasks));
        m_progress->lblOutput()->setText(shortFileCaption(m_lvFiles->model()->row(row).caption));
    }
}

void TfrmMain::failRow(int row, const QString& reason) {
    MediaListModel* model = m_lvFiles->model();
    model->setOutcome(row, RowOutcome::Failed, reason);
    m_failures.append({model->row(row).caption, reason});
}

void TfrmMain::onTaskEnded(int task, int row, TaskState state, const QString& errorText,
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
        m_losses.append({model->row(row).caption, errorText});
    }
    model->setText(row, ColDestination, QFileInfo(outputFile).fileName());
    if (TlvFilesRecord* record = model->record(row)) {
        record->OutputFile = outputFile;
    }
    // The window followed this task until it ended when no lower one is still converting.
    const int followed = m_runControl->followedTask();
    if (m_progress && (followed < 0 || followed > task)) {
        m_progress->progbarFile()->setValue(100);
    }
    // End actions come after the batch's last task to end (whichever row that is). One whose
    // end arrives while the user is closing the window (Cancel) gets none: closing stops the
    // batch.
    if (m_runControl->endedTasks() != m_batchSize || !m_progress || m_progress->isClosing()) {
        return;
    }
    if (m_progress->ckOpen()->isChecked() && openFolder) {
        openFolder(settings::outputDir(IniFile(m_context->SettingsFile())));
    }
    if (m_progress->ckShutDown()->isChecked() && shutDown) {
        m_shutDownStarted = true;
        shutDown();
    }
}

void TfrmMain::onBatchEnded() {
    m_encoder->ClearTasks();
    if (m_progress && m_progress->isVisible()) {
        m_progress->close();
    }
}

} // namespace quarn
