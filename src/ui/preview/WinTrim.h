// The trim editor "Trim": plays one row's file in a player of its own, takes a start and an
// end from the playback position, and on OK writes the start and length into the row's job and
// the length into the list's "Trimmed Length" column. The main window creates it the first time
// and keeps it; every showing reopens the row's file from its beginning.
//
// Threads: UI thread, except the player's hook, which runs on the player's video thread and
// reads only the copy of the row's edits published when the file opened and the end flag.
#pragma once

#include "effects/PublishedEdits.h"
#include "media/Engine.h"
#include "media/TFFPlayer.h"
#include "preview/TrimRules.h"
#include "ui/widgets/EditorPreview.h"
#include "ui/widgets/PlayerControls.h"

#include <QDialog>

#include <optional>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quarn {

class TSeekBar;
struct TlvFilesRecord;

class TfrmTrim : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTrim(QWidget* parent = nullptr);
    ~TfrmTrim() override;
    void setHost(EditorHost host) { m_host = std::move(host); }
    // Whether the profile keeps the picture as it is ("Keep original"): then a trim can only
    // start at a key frame, which the window says.
    void setKeepsPicture(bool kept);

    // Prepares a showing for the row's job and opens its file; `setColumn` receives the
    // "Trimmed Length" text on OK. The job must stay alive while the window shows.
    void prepare(TlvFilesRecord* job, std::function<void(const QString&)> setColumn);
    // prepare, then shown modally; returns the dialog's result.
    int showFor(TlvFilesRecord* job, std::function<void(const QString&)> setColumn);

    // The editor's state.
    int64_t StartTime() const { return m_times.start; }
    int64_t EndTime() const { return m_times.end; }
    int64_t FileDuration() const { return m_times.duration; }
    bool fileOpened() const { return m_opened; }
    TFFPlayer& player() { return *m_player; }

    // Button actions (the buttons call these).
    void setStart();
    void setEnd();
    void resetTimes();
    void play();
    void pause();
    void commit();

    // Closing in any way stops the player before the window hides.
    void done(int result) override;

private:
    void onFileOpen(TFileOpenEvent* event);
    void onState(TPlayState state);
    void showTimes();
    void setMark(TrimMark mark);
    void setSelection(TrimSelection selection);
    void hook(THookEvent& event); // video thread

    EditorHost m_host;
    std::function<void(const QString&)> m_hookLog;
    std::unique_ptr<TFFPlayer> m_player = engine().createPlayer(); // waits for the engine
    TlvFilesRecord* m_job = nullptr;
    std::function<void(const QString&)> m_setColumn;
    TrimTimes m_times;
    bool m_opened = false;
    Published<JobEdits> m_edits;

    TEditorSurface* m_imgPreview = nullptr;
    std::optional<TPlayerControls> m_controls;
    QLabel* m_lblSourceName = nullptr;
    QLabel* m_lblPTS = nullptr;
    QLabel* m_lblLength = nullptr;
    QLabel* m_lblKeyframeNote = nullptr;
    QLineEdit* m_edtStart = nullptr;
    QLineEdit* m_edtEnd = nullptr;
    QLineEdit* m_edtTrimLength = nullptr;
    QPushButton* m_btnOk1 = nullptr;
    QPushButton* m_btnOk2 = nullptr;
    QPushButton* m_btnReset = nullptr;
    QPushButton* m_btnDefault = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;
};

} // namespace quarn
