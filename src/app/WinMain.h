// The main window: menus, tool buttons, the regions the media list, profile row, option groups,
// output folder row and preview panel live in, and the window's life cycle from creation to
// the exit question. UI thread only.
#pragma once

#include "app/GlobalObject.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace quarn {

class TfrmAbout;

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
    QFrame* pnlFiles() const { return m_pnlFiles; }
    QFrame* pnlPreview() const { return m_pnlPreview; }
    QFrame* pnlVideoOptions() const { return m_pnlVideoOptions; }
    QFrame* pnlAudioOptions() const { return m_pnlAudioOptions; }
    QFrame* pnlFormat() const { return m_pnlFormat; }
    QLineEdit* edDirectory() const { return m_edDirectory; }
    QPlainTextEdit* mmoLog() const { return m_mmoLog; }

    // Menu entries by their object name ("Add1", "Skin21", …).
    QAction* action(const QString& name) const;

    // Chooses a skin as the "&Skin" menu does.
    void chooseSkin(int index);
    // Refreshes the "&Skin" check marks from the settings file.
    void updateSkinChecks();
    // Shows the about box (created the first time).
    TfrmAbout* showAbout(bool modal = true);

signals:
    // Emitted at the end of every show handling (first show and after a skin change).
    void shown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildClient();
    void setSkinCheck(int index);
    QAction* addEntry(QMenu* menu, const QString& name, const QString& caption,
                      bool enabled = true);

    // Show steps, in order.
    void onShow();
    void resetPreviewPanel();
    void readSettingsAtShow();
    void setupListColumns();
    void buildProfileList();
    void runUpdateCheck();

    // Close steps after the question.
    void saveProfileListState();
    void detachEncoderEvents();
    void stopEncoder();
    void stopPlayer();

    std::unique_ptr<TGlobalObject> m_context;
    QFrame* m_pnlFiles = nullptr;
    QFrame* m_pnlPreview = nullptr;
    QFrame* m_pnlVideoOptions = nullptr;
    QFrame* m_pnlAudioOptions = nullptr;
    QFrame* m_pnlFormat = nullptr;
    QGroupBox* m_grpbxOutput = nullptr;
    QLineEdit* m_edDirectory = nullptr;
    QPlainTextEdit* m_mmoLog = nullptr;
    QList<QPushButton*> m_toolButtons;
    QList<QAction*> m_skinEntries;
    int m_checkedSkin = -1;
    TfrmAbout* m_about = nullptr;
    bool m_inShow = false;
};

} // namespace quarn
