// The main window: menus, tool buttons, the regions the media list, profile row, option groups,
// output folder row and preview panel live in, and the window's life cycle from creation to
// the exit question. UI thread only.
#pragma once

#include "core/GlobalObject.h"

#include <QHash>
#include <QImage>
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QTemporaryDir;
class QPlainTextEdit;
class QPushButton;

namespace quarn {

class BatchService;
class FormatPicker;
class ParameterEditor;
class ProfileStore;
class TAVProbe;
class TFFPlayer;
class TPreviewPanel;
class TfrmAbout;
class TfrmCrop;
class TfrmFileInfo;
class TfrmTrim;
class TfrmWaterMark;
struct EditorHost;
class TfrmPreference;
class TfrmProgress;
class TUpdateCheck;
class TlvFiles;
struct TProgressInfo;
struct TlvFilesRecord;
enum class TaskState;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // `folder` holds the catalogue and (when writable) the settings file; the program passes
    // its data folder, tests a folder of their own.
    explicit TfrmMain(const QString& folder = dataFolder(), QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The application context; exists from creation until the window has closed.
    TGlobalObject* globalObject() const { return m_context.get(); }

    // The current profile as the window keeps it.
    QString CurrentFormatName;
    int CurrentFormatCode = 1;
    // Set by the update check when the user accepted an upgrade: close without asking.
    bool ClosingForUpgrade = false;

    // Regions that the list, preview, profile and option controls are placed in.
    FormatPicker* formatPicker() const { return m_picker; }
    QLineEdit* edDirectory() const { return m_edDirectory; }
    QPlainTextEdit* mmoLog() const { return m_mmoLog; }

    // Menu entries by their object name ("Add1", "Skin21", …).
    QAction* action(const QString& name) const;

    // The current profile, the media list and the batch service. The batch service exists once
    // the engine is there: at once in a program that links it, after the first paint (or the
    // first media command) in the window program.
    ProfileStore* profiles() const { return m_profiles; }
    TlvFiles* lvFiles() const { return m_lvFiles; }
    BatchService* batch() const { return m_batch; }
    TfrmProgress* progressWindow() const { return m_progress; }
    // The row editors: Edit > "&Trim" and "&Video Effect && Water Mark" (and the list's pop-up)
    // on the selected row, row 0 when none is. Modal unless a test asks otherwise.
    void Trim(bool modal = true);
    void WaterMark(bool modal = true);
    TfrmTrim* trimWindow() const { return m_trim; }
    TfrmWaterMark* waterMarkWindow() const { return m_waterMark; }
    // Copy of the latest preview frame of the running task.
    QImage ConversionPreview;

    // File commands. Add asks for files through the dialogs service; addFiles runs the rest of
    // Add for given paths (also for files dropped on the list).
    void Add();
    void addFiles(const QStringList& paths);
    void Remove();
    void Clear();
    void CheckAll();
    void UncheckAll();
    void ReverseCheck();
    void CheckSelected(bool checked);
    // Enables the Edit and pop-up menus' row commands (their menus call it when opening).
    void updateRowCommands();
    // Converts the checked rows; returns when the batch has ended (after a Cancel, once the
    // stopped tasks have ended; the progress window has closed at once).
    void Start();

    // The preview panel and its player. Play is the panel's Play (also a double click on the
    // list with a row selected); stopPlayer stops the panel and closes the player whatever the
    // panel shows (before a conversion, an editor, Remove and Clear).
    TPreviewPanel* previewPanel() const { return m_preview; }
    TFFPlayer& player() const;
    void Play();
    void stopPlayer();

    // Opens a new crop editor on the selected row (row 0 when none is) and shows it modally.
    void Crop();
    TfrmCrop* cropWindow() const { return m_crop; }

    // The media engine could not be loaded: says so once and turns off everything that would
    // call it (Add, Play, Start, the editors), each saying why. UI thread.
    void mediaUnavailable(const QString& problem);
    QString mediaProblem() const { return m_mediaProblem; }

    // End-of-batch actions; tests replace them.
    std::function<void(const QString& folder)> openFolder;
    std::function<void()> shutDown;
    // Called by Start before anything else: commits a typed frame size.
    std::function<void()> commitFrameSize;

    // Chooses a skin as the "&Skin" menu does.
    void chooseSkin(int index);
    // Refreshes the "&Skin" check marks from the settings file.
    void updateSkinChecks();
    // Shows the about box (created the first time).
    TfrmAbout* showAbout(bool modal = true);
    // Tools > Preference: the preferences dialog, created the first time and kept.
    TfrmPreference* showPreferences(bool modal = true);
    // The update check each showing runs.
    TUpdateCheck* updateCheck() const { return m_updateCheck; }

    // The file the media list is kept in (beside the settings file).
    QString listFile() const;
    // Writes the list file now if a change is waiting for it (it is otherwise written as soon
    // as the window's events have been served after the change).
    void flushList();

signals:
    // Emitted at the end of every show handling (first show and after a skin change).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // The row the editors work on: the selected one, else row 0 (then selected); -1 when the
    // list is empty.
    int editorRow();
    // What an editor needs of this window: the library folder and the hidden log.
    EditorHost editorHost();
    void buildPopupMenu();
    // WinMain_List.cpp: the list file. Restores the list at creation (when the preference
    // says so) and writes it after every change.
    void restoreList();
    void queueListSave();
    // The Destination column shows the name the next Start writes for each row, in the
    // current output folder and profile; brought up to date after every change of the list,
    // the profile or the folder, and at the end of a batch (not while one runs).
    void queueDestinations();
    void showNextDestinations();
    void saveList();
    // At the first showing: the message about the list file that was kept aside, or about the
    // files that no longer exist.
    void reportRestoredList();
    void connectBatchEvents();
    void onRowProgress(int row, int percent, const TProgressInfo& info);
    void onRowEnded(int row, TaskState state, const QString& errorText, const QString& outputFile);
    void onBatchEnded();
    // The row failed, at Start or in the engine: "Failed", the reason as its tool tip, and a
    // line in the batch's summary.
    void failRow(int row, const QString& reason);
    // After the progress window closed while the batch still runs: serves events until the
    // batch end arrives, with the window's commands disabled.
    void waitForBatchEnd();
    // Turns the window's commands off (held) or on again.
    void holdCommands(bool held);
    void showBatchPercent();
    void buildClient();
    void useSessionSettingsIfUnusable(const QString& dataFolder);
    void setKeyboardOrder();
    void buildTools();
    void connectOutputFolderRow(QPushButton* btnBrows, QPushButton* btnOpen);
    void setSkinCheck(int index);
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption,
                      bool enabled = true);

    // Show steps, in order.
    void onShow();
    // Once the window's first picture is on screen: work it does not need to show itself.
    void afterFirstPaint();
    // The engine: loading it once the first paint is done, what follows its load, and taking
    // it up (the batch service and Add's probe are made then; null before).
    void loadEngine();
    void engineLoaded();
    void attachEngine();
    void loadPlayerLibraries();
    void resetPreviewPanel();
    void readSettingsAtShow();
    void setupListColumns();
    void buildProfileList();
    void runUpdateCheck();

    // Close steps after the question.
    void saveProfileListState();
    void detachBatchEvents();
    void stopBatch();
    void buildPreview();
    void closePlayer(); // the window closes: the player stops, its surface keeps the picture
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::unique_ptr<TGlobalObject> m_context;
    // Where the settings live this time when their own file cannot be used, and why (told at
    // the first showing).
    std::unique_ptr<QTemporaryDir> m_sessionSettings;
    QString m_settingsProblem;
    bool m_painted = false;
    bool m_checkUpdatesAfterPaint = false;
    QFrame* m_pnlFiles = nullptr;
    QFrame* m_pnlPreview = nullptr;
    FormatPicker* m_picker = nullptr;
    ParameterEditor* m_editor = nullptr;
    QFrame* m_pnlFormat = nullptr;
    QGroupBox* m_grpbxOutput = nullptr;
    QLineEdit* m_edDirectory = nullptr;
    QPlainTextEdit* m_mmoLog = nullptr;
    QString m_mediaProblem; // why media commands are off; empty while they work
    bool refusedForMissingMedia();
    QList<QPushButton*> m_toolButtons;
    QMenu* m_popup = nullptr;
    ProfileStore* m_profiles = nullptr;
    BatchService* m_batch = nullptr;
    std::unique_ptr<TAVProbe> m_probe; // reads the files Add is given
    TlvFiles* m_lvFiles = nullptr;
    TfrmProgress* m_progress = nullptr;
    TfrmFileInfo* m_fileInfo = nullptr;
    TfrmCrop* m_crop = nullptr;
    TfrmTrim* m_trim = nullptr;
    TfrmWaterMark* m_waterMark = nullptr;
    int m_batchSize = 0;
    // The running batch: the caption it restores, its failed files (source path, error text)
    // and whether the end actions started a shut-down.
    QString m_titleBeforeBatch;
    QList<QPair<QString, QString>> m_failures;
    QList<QPair<QString, QString>> m_losses;  // files converted with losses, and what was lost
    QList<QPair<QString, QString>> m_changes; // files converted with a change, and which
    QHash<int, int> m_rowPercent;             // by row of the running batch: its latest percent
    bool m_shutDownStarted = false;
    QList<QAction*> m_skinEntries;
    int m_checkedSkin = -1;
    TfrmAbout* m_about = nullptr;
    TfrmPreference* m_preference = nullptr;
    TUpdateCheck* m_updateCheck = nullptr;
    TPreviewPanel* m_preview = nullptr;
    bool m_inShow = false;
    bool m_sized = false; // the default size was given at the first showing
    // The list file: a write is waiting; writes are allowed (not when an unreadable file could
    // not be moved aside); a failed write has been reported; what the restore has to say.
    bool m_listSaveQueued = false;
    bool m_destinationsQueued = false;
    bool m_listWritable = true;
    bool m_listWriteReported = false;
    QString m_restoreMessage;
};

} // namespace quarn
