#include "ui/preview/WinTrim.h"

#include "conversion/TlvFilesRecord.h"
#include "preview/PictureFit.h"
#include "preview/PreviewTexts.h"
#include "ui/widgets/EditorPreview.h"
#include "ui/widgets/SeekBar.h"
#include "ui/widgets/WindowFit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>

namespace quarn {

namespace {

const QString ZeroTime = QStringLiteral("00:00:00");

// Read-only and disabled, so the fields only display times computed from m_times and no typed text
// can ever reach the job.
QLineEdit* timeEdit(QWidget* parent, const char* name, const QString& accessible) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAccessibleName(accessible);
    e->setReadOnly(true); // display only: never typed into
    e->setEnabled(false);
    e->setMinimumWidth(120);
    return e;
}

} // namespace

// Only the note's visibility changes; the note starts hidden in the constructor.
void TfrmTrim::setKeepsPicture(bool kept) {
    m_lblKeyframeNote->setVisible(kept);
}

TfrmTrim::TfrmTrim(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTrim"));
    setWindowTitle(tr("Trim"));
    setModal(true);

    m_imgPreview = new TEditorSurface(this);
    m_imgPreview->setObjectName(QStringLiteral("imgPreview"));
    m_imgPreview->setAccessibleName(tr("Video"));
    m_imgPreview->setMinimumSize(124, 87);
    m_imgPreview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // The optional is built in place here, before any m_controls-> call below, which all depend on
    // it existing.
    m_controls.emplace(this, "imgbtnPlay", "imgbtnpause");

    // The minimum width comes from the widest sample text, so the labels keep their width as the
    // times change; the captions set just below are only initial texts, later cleared by prepare
    // and replaced by onFileOpen and OnPosition.
    m_lblPTS = playerTimeLabel(this, "lblPTS", tr("Play time"), tr("Time:    00:00:00.000"));
    m_lblLength = playerTimeLabel(this, "lblLength", tr("Length"), tr("Duration:    00:00:00.000"));
    m_lblPTS->setText(tr("Play Time"));
    m_lblLength->setText(tr("Length"));

    auto* lblSource = editorLabel(this, tr("Source Name:"));
    m_lblSourceName = new ElidedLabel(this);
    m_lblSourceName->setObjectName(QStringLiteral("lblSourceName"));
    m_lblSourceName->setAccessibleDescription(tr("Source Name"));
    lblSource->setBuddy(m_lblSourceName);

    auto* marks = new QVBoxLayout;
    marks->setSpacing(4);
    // Puts a caption above a row holding the time field and an "(HH:MM:SS)" hint, pushed left by a
    // trailing stretch.
    const auto timeRow = [this, marks](const QString& caption, QLineEdit* edit) {
        marks->addWidget(editorLabel(this, caption));
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(editorLabel(this, tr("(HH:MM:SS)")));
        row->addStretch(1);
        marks->addLayout(row);
    };
    // Lays the given buttons left-aligned on one row, then leaves a 10-pixel gap before the next
    // group.
    const auto buttonRow = [marks](std::initializer_list<QPushButton*> buttons) {
        auto* row = new QHBoxLayout;
        for (QPushButton* b : buttons) {
            row->addWidget(b);
        }
        row->addStretch(1);
        marks->addLayout(row);
        marks->addSpacing(10);
    };
    m_edtStart = timeEdit(this, "edtStart", tr("Start time"));
    timeRow(tr("Set Start Time:"), m_edtStart);
    m_btnOk1 = editorButton(this, "btnOk1", tr("&Ok"));
    m_btnOk1->setAccessibleName(tr("Set start time"));
    buttonRow({m_btnOk1});

    m_edtEnd = timeEdit(this, "edtEnd", tr("End time"));
    timeRow(tr("Set End Time:"), m_edtEnd);
    // Alt+O is the start's Ok.
    m_btnOk2 = editorButton(this, "btnOk2", tr("O&k"));
    m_btnOk2->setAccessibleName(tr("Set end time"));
    buttonRow({m_btnOk2});

    m_edtTrimLength = timeEdit(this, "edtTrimLength", tr("Trim length"));
    timeRow(tr("Trim Length:"), m_edtTrimLength);
    // Light grey with black text, also while disabled and under every skin's style sheet.
    m_edtTrimLength->setStyleSheet(
        QStringLiteral("QLineEdit { background: #D3D3D3; color: black; }"));

    m_btnReset = editorButton(this, "btnReset", tr("&Reset"));
    m_btnDefault = editorButton(this, "btnDefault", tr("&Default"));
    buttonRow({m_btnReset, m_btnDefault});
    // Stays hidden until setKeepsPicture(true) shows it.
    m_lblKeyframeNote = new QLabel(tr("Keep original copies the picture: the output starts at "
                                      "the key frame at or before the start time."),
                                   this);
    m_lblKeyframeNote->setObjectName(QStringLiteral("lblKeyframeNote"));
    m_lblKeyframeNote->setWordWrap(true);
    m_lblKeyframeNote->hide();
    marks->addWidget(m_lblKeyframeNote);
    marks->addStretch(1);
    m_btnOk = editorButton(this, "btnOk", tr("Ok"));
    m_btnOk->setDefault(true); // Return elsewhere than on a button
    m_btnCancel = editorButton(this, "btnCancel", tr("Cancel"));
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(m_btnOk);
    closing->addWidget(m_btnCancel);
    marks->addLayout(closing);

    // The picture and its player on the left take the room the window gains.
    auto* times = new QHBoxLayout;
    // Equal stretch factors make the play time and length labels share the row's width evenly.
    times->addWidget(m_lblPTS, 1);
    times->addWidget(m_lblLength, 1);
    // The trailing stretch keeps the controls' own play and pause buttons at the left.
    QHBoxLayout* buttons = m_controls->buttonRow();
    buttons->addStretch(1);
    auto* source = new QHBoxLayout;
    source->addWidget(lblSource);
    source->addWidget(m_lblSourceName, 1);
    auto* player = new QVBoxLayout;
    player->setSpacing(4);
    player->addWidget(m_imgPreview, 1);
    player->addWidget(m_controls->seekBar());
    player->addLayout(times);
    player->addLayout(buttons);
    player->addSpacing(8);
    player->addLayout(source);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(18);
    layout->addLayout(player, 1);
    layout->addLayout(marks);
    fitWindow(this, QSize(615, 435), WindowResize::Resizable);

    connect(m_btnOk1, &QPushButton::clicked, this, &TfrmTrim::setStart);
    connect(m_btnOk2, &QPushButton::clicked, this, &TfrmTrim::setEnd);
    // I and O set the start and the end mark at the current position, as the two Oks do.
    for (const auto& [key, button] : {std::pair{Qt::Key_I, m_btnOk1}, {Qt::Key_O, m_btnOk2}}) {
        auto* mark = new QShortcut(QKeySequence(key), this);
        // The key goes through the button's click, so a disabled button also blocks its key, and
        // the click then runs setStart or setEnd through the connections above.
        connect(mark, &QShortcut::activated, button, [button = button] {
            if (button->isEnabled()) {
                button->click();
            }
        });
    }
    connect(m_btnReset, &QPushButton::clicked, this, &TfrmTrim::resetTimes);
    // Reset and Default both run resetTimes, so they behave identically.
    connect(m_btnDefault, &QPushButton::clicked, this, &TfrmTrim::resetTimes);
    connect(m_controls->playButton(), &QToolButton::clicked, this, &TfrmTrim::play);
    connect(m_controls->pauseButton(), &QToolButton::clicked, this, &TfrmTrim::pause);
    connect(m_btnOk, &QPushButton::clicked, this, &TfrmTrim::commit);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The callbacks are getters, so they read the player and m_times.duration when an event
    // happens, picking up the duration stored after a file opens instead of the value held at
    // construction.
    m_controls->seekOnRelease([this] { return m_player.get(); },
                              [this] { return m_times.duration; });
    m_controls->handleKeys([this] { return m_player.get(); }, [this] { return m_times.duration; },
                           {m_imgPreview});
    m_controls->followPosition(*m_player, [this] { return m_times.duration; });

    connect(m_player.get(), &TFFPlayer::OnFileOpen, this, &TfrmTrim::onFileOpen);
    connect(m_player.get(), &TFFPlayer::OnPosition, this,
            [this](qint64 pts) { m_lblPTS->setText(tr("Time:    ") + microsecondsText(pts)); });
    connect(m_player.get(), &TFFPlayer::OnState, this, &TfrmTrim::onState);
    // The returned function is what the hook calls on the video thread; appendLog is checked at
    // delivery because the host may never have been set.
    m_hookLog = routeEditorLog(*m_player, this, [this](const QString& line) {
        if (m_host.appendLog) {
            m_host.appendLog(line);
        }
    });
    // The callback is installed before hooking is switched on, so the hook never fires without a
    // handler.
    m_player->setOnHook([this](TFFPlayer*, THookEvent& event) { hook(event); });
    m_player->setHook(true);
}

TfrmTrim::~TfrmTrim() {
    // No hook call may reach a half-destroyed window.
    m_player->Stop(false);
}

// Stops any playback from an earlier showing before the job pointer and column callback are
// replaced.
void TfrmTrim::prepare(TlvFilesRecord* job, std::function<void(const QString&)> setColumn) {
    m_player->Stop(false);
    m_job = job;
    m_setColumn = std::move(setColumn);
    // Nothing of an earlier showing may reach this row's job: OK writes only what this
    // showing's file reported.
    m_times = TrimTimes{};
    m_opened = false;
    m_edits.clear();
    m_imgPreview->clearCropOutline();
    m_lblSourceName->clear();
    m_lblPTS->clear();
    m_lblLength->clear();
    m_edtStart->clear();
    m_edtEnd->clear();
    m_edtTrimLength->clear();
    m_controls->seekBar()->setSelection(0, 0);
    m_controls->playButton()->setEnabled(false);
    m_controls->pauseButton()->setEnabled(false);
    // With no job, the window stays blank with play and pause disabled, and commit writes nothing
    // because it checks m_job.
    if (!m_job) {
        return;
    }
    // The libraries are loaded once; on failure the error goes to the host log and the window
    // stays empty with m_opened false.
    if (!TFFPlayer::LibrariesLoaded() && !TFFPlayer::LoadLibraries(m_host.libraryFolder)) {
        if (m_host.appendLog) {
            m_host.appendLog(TFFPlayer::LastLoadError());
        }
        return;
    }
    // The hook reads this copy only: the row's edits as they stand while the window shows.
    m_edits.publish(static_cast<const JobEdits&>(*m_job));
    m_controls->forgetRest();
    // On failure the edits are withdrawn, so the hook applies nothing, and m_opened stays false.
    if (!m_player->Open(m_job->SourceFile, m_imgPreview, 0)) {
        m_edits.clear();
        return;
    }
    m_opened = true;
    m_lblSourceName->setText(trimSourceCaption(m_job->SourceFile));
    // m_times.duration is whatever onFileOpen stored since the reset above, or zero if it has not
    // run; the job's stored start and length are turned into marks against it.
    m_times = trimTimesAtShow(m_job->TrimStart, m_job->TrimLength, m_times.duration);
    m_controls->showPlaying(true);
    showTimes();
    setSelection(trimSelection(m_times, m_controls->seekBar()->maximum()));
}

// exec blocks until done() ends the showing.
int TfrmTrim::showFor(TlvFilesRecord* job, std::function<void(const QString&)> setColumn) {
    prepare(job, std::move(setColumn));
    return exec();
}

// Writes the screen size back into the event, sizing the player's output to the preview box, and
// resets the marks and fields for the new file.
void TfrmTrim::onFileOpen(TFileOpenEvent* event) {
    // Size hints changed by the file's texts take effect first: the box is measured as shown.
    layOutNow(this);
    // The picture keeps its shape as shown (sample aspect included) inside the preview box.
    const QSize screen =
        fittedSize(QSize(event->AShownWidth, event->AShownHeight), m_imgPreview->size());
    event->AScreenWidth = screen.width();
    event->AScreenHeight = screen.height();
    m_times = TrimTimes{0, 0, event->ADuration};
    m_edtStart->setText(ZeroTime);
    m_edtEnd->setText(ZeroTime);
    m_edtTrimLength->setText(ZeroTime);
    m_lblLength->setText(tr("Duration:    ") + microsecondsText(event->ADuration));
    m_lblPTS->setText(QStringLiteral("0.0"));
    m_controls->showOpened(event->ADuration);
    m_controls->seekBar()->setEnabled(true);
    // The outline needs both the decoded frame size and the job's crop margins so the surface can
    // scale the cut to the picture it draws.
    if (m_job) {
        m_imgPreview->setCropOutline(
            QSize(event->AFrameWidth, event->AFrameHeight),
            QMargins(m_job->CropLeft, m_job->CropTop, m_job->CropRight, m_job->CropBottom));
    }
}

// The length field is end minus start: with a start of 2000000 and an end of 5500000, it shows
// microsecondsText(3500000).
void TfrmTrim::showTimes() {
    m_edtStart->setText(microsecondsText(m_times.start));
    m_edtEnd->setText(microsecondsText(m_times.end));
    m_edtTrimLength->setText(microsecondsText(m_times.end - m_times.start));
}

void TfrmTrim::setSelection(TrimSelection selection) {
    m_controls->seekBar()->setSelection(selection.start, selection.end);
}

void TfrmTrim::setStart() {
    setMark(TrimMark::Start);
}

void TfrmTrim::setEnd() {
    setMark(TrimMark::End);
}

// trimWithMark decides how the current playback position moves the given mark; the fields and the
// seek bar selection are then redrawn from the result, scaled to the seek bar's maximum by
// trimSelection.
void TfrmTrim::setMark(TrimMark mark) {
    m_times = trimWithMark(m_times, mark, m_player->CurrentPosition());
    showTimes();
    setSelection(trimSelection(m_times, m_controls->seekBar()->maximum()));
}

// Selects the whole file. With a duration of 90000000, start shows 00:00:00 and both end and
// length show microsecondsText(90000000). The selection spans the seek bar's full range directly
// instead of going through trimSelection.
void TfrmTrim::resetTimes() {
    m_times.start = 0;
    m_times.end = m_times.duration;
    m_edtStart->setText(ZeroTime);
    m_edtEnd->setText(microsecondsText(m_times.duration));
    m_edtTrimLength->setText(microsecondsText(m_times.duration));
    setSelection({m_controls->seekBar()->minimum(), m_controls->seekBar()->maximum()});
}

void TfrmTrim::play() {
    m_controls->playFromRest(*m_player);
    m_controls->seekBar()->setEnabled(true);
}

void TfrmTrim::pause() {
    m_player->Pause();
    m_controls->showPlaying(false);
}

// Only the end of playback is acted on; other states leave the controls as they are.
void TfrmTrim::onState(TPlayState state) {
    if (state != TPlayState::psEnd) {
        return;
    }
    // Rest on the last frame with the times and the file's length as they are: a mark set now
    // is set at the end, and Play starts again from the beginning.
    m_controls->restAtEnd(*m_player, m_times.duration);
}

// trimCommit decides from the marks and m_opened whether anything is written. When it returns
// nothing, the job stays unchanged, yet the dialog is still accepted. The column text is only sent
// when trimCommit supplies one and a callback was given.
void TfrmTrim::commit() {
    if (m_job) {
        if (const auto c = trimCommit(m_times, m_opened)) {
            m_job->TrimStart = c->trimStart;
            m_job->TrimLength = c->trimLength;
            if (c->column && m_setColumn) {
                m_setColumn(*c->column);
            }
        }
    }
    accept();
}

// Every way of closing, whether accept, reject or Escape, passes through here, so playback stops
// and the hook's edits are withdrawn before the window hides.
void TfrmTrim::done(int result) {
    m_player->Stop(false);
    m_edits.clear();
    QDialog::done(result);
}

// Runs on the video thread. It skips frames without a bitmap, as well as the case where no edits
// are published or none are set. applyEditsOnHook changes RGB888 bitmaps in place and rethrows
// after logging any exception.
void TfrmTrim::hook(THookEvent& event) {
    if (!event.ABitmap) {
        return;
    }
    const auto edits = m_edits.latest();
    if (!edits || !hasEdits(*edits)) {
        return;
    }
    applyEditsOnHook(*event.ABitmap, *edits, m_hookLog);
}

} // namespace quarn
