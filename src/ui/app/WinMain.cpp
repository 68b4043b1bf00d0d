#include "ui/app/WinMain.h"

#include "catalogue/ProfileStore.h"
#include "conversion/BatchService.h"
#include "core/AppSettings.h"
#include "core/BuildConfig.h"
#include "core/IniFile.h"
#include "media/Engine.h"
#include "media/FFmpegException.h"
#include "media/TAVProbe.h"
#include "ui/app/UpdateCheck.h"
#include "ui/catalogue/FormatPicker.h"
#include "ui/catalogue/ParameterEditor.h"
#include "ui/conversion/DesktopSession.h"
#include "ui/conversion/MediaList.h"
#include "ui/conversion/PowerOff.h"
#include "ui/preview/PreviewPanel.h"
#include "ui/widgets/Desktop.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ItemDelegates.h"
#include "ui/widgets/Skins.h"
#include "ui/widgets/TabOrder.h"
#include "ui/widgets/WindowFit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace quarn {

namespace {

// The client area's size for the default font at 96 dpi.
const QSize ClientSize(770, 524);

// How often the window looks whether the engine module has been loaded.
constexpr int EngineLoadPollMs = 20;

QFrame* region(QWidget* parent, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

} // namespace

// Given at construction: changing a window's flags once its controls exist re-polishes every
// one of them.
TfrmMain::TfrmMain(const QString& folder, QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TfrmMain"));
    // Creation steps: context, title, skin; the error report is installed by the application
    // object; the codec libraries are checked after the first paint (afterFirstPaint).
    // The names first: the context's settings path depends on them.
    setEditionNames(builtEdition());
    m_context = std::make_unique<TGlobalObject>(builtEdition(), folder);
    useSessionSettingsIfUnusable(folder);
    m_profiles = new ProfileStore(*m_context, this);
    setWindowIcon(QIcon(QStringLiteral(":/app/quarn.png")));
    {
        const IniFile ini = m_context->settings();
        applySkin(settings::skinIndex(ini));
    }
    openFolder = openFolderInFileManager;
    shutDown = [this] { shutDownAfterCountdown(this); };
    buildMenus();
    buildClient();
    buildPreview();
    buildPopupMenu();
    buildTools();
    // A program that links the engine has it at once; the window program gets it after its
    // first paint (loadEngine).
    if (engineLoadFinished() && engineProblem().isEmpty()) {
        attachEngine();
    }
    setKeyboardOrder();
    restoreList();
}

TfrmMain::~TfrmMain() {
    flushList();
}

void TfrmMain::attachEngine() {
    if (m_batch) {
        return;
    }
    m_probe = engine().createProbe();
    m_batch = new BatchService(engine(), m_context->settings(), this);
    m_batch->setPreviews(true);
    m_batch->setProgressInterval(500);
    new DesktopSession(*m_batch, this, QString::fromLatin1(build::DesktopId), this);
    connectBatchEvents();
}

void TfrmMain::useSessionSettingsIfUnusable(const QString& dataFolder) {
    // A settings file that cannot be used would fail every choice the user stores. The window
    // says so once and works on the defaults (the shipped settings, where they can be read), in
    // a settings file of its own that goes with it.
    const QString file = m_context->SettingsFile();
    const QString problem = settingsFileProblem(file);
    if (problem.isEmpty()) {
        return;
    }
    m_sessionSettings = std::make_unique<QTemporaryDir>();
    if (!m_sessionSettings->isValid()) {
        return; // no place at all: every write says why, as before
    }
    const QString name = QFileInfo(file).fileName();
    const QString session = m_sessionSettings->filePath(name);
    const QString shipped = QDir(dataFolder).filePath(name);
    if (QFileInfo(shipped).isFile() && QFile::copy(shipped, session)) {
        QFile(session).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    m_context->setSettingsFile(session);
    m_settingsProblem = tr("The settings file %1 cannot be used: %2.\n\nThe program "
                           "works on its default settings; changes are not kept.")
                            .arg(file, problem);
}

void TfrmMain::buildClient() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("TfrmMainClient"));
    setCentralWidget(client);

    // Alt+E opens the Edit menu and Alt+S is the Start on the left: Edit and Exit take their
    // second letter, the other Start none.
    const QStringList captions{tr("&Add"),  tr("&Remove"), tr("&Clear"),
                               tr("E&dit"), tr("&Start"),  tr("E&xit")};
    const QStringList names{QStringLiteral("btnAdd"),   QStringLiteral("btnRemove"),
                            QStringLiteral("btnClear"), QStringLiteral("btnEdit"),
                            QStringLiteral("btnStart"), QStringLiteral("btnExit")};
    auto* tools = new QHBoxLayout;
    tools->setSpacing(4);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], client);
        b->setObjectName(names[i]);
        b->setMinimumSize(80, 30);
        tools->addWidget(b);
        m_toolButtons << b;
    }
    tools->addStretch(1);
    connect(m_toolButtons[0], &QPushButton::clicked, this, &TfrmMain::Add);
    connect(m_toolButtons[1], &QPushButton::clicked, this, &TfrmMain::Remove);
    connect(m_toolButtons[2], &QPushButton::clicked, this, &TfrmMain::Clear);
    connect(m_toolButtons[3], &QPushButton::clicked, this, [this] {
        m_popup->popup(m_toolButtons[3]->mapToGlobal(QPoint(0, m_toolButtons[3]->height())));
    });
    connect(m_toolButtons[4], &QPushButton::clicked, this, &TfrmMain::Start);
    connect(m_toolButtons[5], &QPushButton::clicked, this, &QWidget::close);

    m_pnlFiles = region(client, "pnlFiles");
    m_pnlPreview = region(client, "pnlPreview");
    m_editor = new ParameterEditor(client, *m_profiles);
    commitFrameSize = [this] {
        // A profile without video has nothing to commit.
        if (m_editor->cmbVideoSize->isEnabled()) {
            m_editor->commitFrameSize();
        }
    };
    m_pnlPreview->setFrameShape(QFrame::StyledPanel);
    m_lvFiles = new TlvFiles(m_pnlFiles);
    m_lvFiles->setAccessibleName(tr("Files"));
    auto* filesLayout = new QVBoxLayout(m_pnlFiles);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->addWidget(m_lvFiles);
    // The list takes the room the window gains; the preview keeps its width.
    auto* middle = new QHBoxLayout;
    middle->setSpacing(6);
    middle->addWidget(m_pnlFiles, 1);
    middle->addWidget(m_pnlPreview);

    m_grpbxOutput = new QGroupBox(client);
    m_grpbxOutput->setObjectName(QStringLiteral("grpbxOutput"));
    auto* lblFormat = new QLabel(tr("Output Format:"), m_grpbxOutput);
    m_pnlFormat = region(m_grpbxOutput, "pnlFormat");
    m_picker = new FormatPicker(m_pnlFormat, *m_profiles, m_context->edition());
    auto* btnDefault = new QPushButton(tr("Default"), m_pnlFormat);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnDefault->setMinimumWidth(64);
    auto* formatRow = new QHBoxLayout(m_pnlFormat);
    formatRow->setContentsMargins(0, 0, 0, 0);
    formatRow->setSpacing(6);
    formatRow->addWidget(m_picker, 1);
    formatRow->addWidget(btnDefault);
    connect(btnDefault, &QPushButton::clicked, m_editor, &ParameterEditor::restoreDefaults);
    connect(m_picker, &FormatPicker::memoTextChanged, this,
            [this] { m_editor->loadProfile(m_picker->currentFormatCode()); });
    connect(m_picker, &FormatPicker::profileChosen, this, [this](int code, const QString& name) {
        CurrentFormatCode = code;
        CurrentFormatName = name;
        queueDestinations();
    });
    auto* lblDir = new QLabel(tr("Output Directory:"), m_grpbxOutput);
    m_edDirectory = new QLineEdit(m_grpbxOutput);
    m_edDirectory->setObjectName(QStringLiteral("edDirectory"));
    m_edDirectory->setReadOnly(true);
    auto* btnBrows = new QPushButton(tr("Brows"), m_grpbxOutput);
    btnBrows->setObjectName(QStringLiteral("btnBrows"));
    btnBrows->setMinimumWidth(64);
    auto* btnOpen = new QPushButton(tr("Open"), m_grpbxOutput);
    btnOpen->setObjectName(QStringLiteral("btnOpen"));
    btnOpen->setMinimumWidth(64);
    connectOutputFolderRow(btnBrows, btnOpen);
    auto* btnStart2 = new QPushButton(tr("Start"), m_grpbxOutput);
    btnStart2->setObjectName(QStringLiteral("btnStart2"));
    btnStart2->setMinimumWidth(108);
    btnStart2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    connect(btnStart2, &QPushButton::clicked, this, &TfrmMain::Start);
    auto* output = new QGridLayout(m_grpbxOutput);
    output->setContentsMargins(6, 8, 10, 8);
    output->setHorizontalSpacing(6);
    output->setVerticalSpacing(8);
    output->addWidget(lblFormat, 0, 0);
    output->addWidget(m_pnlFormat, 0, 1, 1, 3);
    output->addWidget(lblDir, 1, 0);
    output->addWidget(m_edDirectory, 1, 1);
    output->addWidget(btnBrows, 1, 2);
    output->addWidget(btnOpen, 1, 3);
    output->addWidget(btnStart2, 0, 4, 2, 1);
    output->setColumnStretch(1, 1);
    output->setColumnMinimumWidth(4, 108);

    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(6, 5, 5, 5);
    layout->setSpacing(5);
    layout->addLayout(tools);
    layout->addLayout(middle, 1);
    layout->addWidget(m_editor);
    layout->addWidget(m_grpbxOutput);

    // Codec library diagnostics; never shown.
    m_mmoLog = new QPlainTextEdit(client);
    m_mmoLog->setObjectName(QStringLiteral("mmoLog"));
    m_mmoLog->setReadOnly(true);
    m_mmoLog->hide();
}

void TfrmMain::setKeyboardOrder() {
    // Tab follows the reading order: the tool buttons, the file list and its preview, the
    // options, the format, the output folder, Start.
    QList<QWidget*> order(m_toolButtons.begin(), m_toolButtons.end());
    order << m_lvFiles << m_pnlPreview << m_editor << m_picker << m_pnlFormat << m_grpbxOutput;
    setTabSequence(order);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        onShow();
    }
}

void TfrmMain::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &TfrmMain::afterFirstPaint);
    }
}

void TfrmMain::afterFirstPaint() {
    if (std::exchange(m_checkUpdatesAfterPaint, false)) {
        runUpdateCheck();
    }
    loadEngine();
}

void TfrmMain::loadEngine() {
    // The window program links no media library: the engine module (with FFmpeg and SDL behind
    // it) is loaded on a pool thread now that the window is on screen, so it is there when the
    // user adds or previews a file and the window does not wait for it. A command given before
    // that waits for it (refusedForMissingMedia).
    // The loader's answer waits behind its lock until a timer of this window finds it, as the
    // encoder's events do: nothing is posted to this thread from the other, so the hand-over
    // stays in ThreadSanitizer's sight.
    startLoadingEngine();
    auto* poll = new QTimer(this);
    poll->setInterval(EngineLoadPollMs);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (!engineLoadFinished()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        engineLoaded();
    });
    poll->start();
}

void TfrmMain::engineLoaded() {
    // An engine that could not be loaded turns the media commands off (unless a command found
    // out first); a version mismatch of the libraries is noted in the hidden log only; then the
    // players' libraries and audio subsystem are started.
    if (const QString problem = engineProblem(); !problem.isEmpty()) {
        if (m_mediaProblem.isEmpty()) {
            mediaUnavailable(problem);
        }
        return;
    }
    attachEngine();
    if (const QString problems = engine().libraryProblems(); !problems.isEmpty()) {
        m_mmoLog->appendPlainText(problems);
    }
    loadPlayerLibraries();
}

void TfrmMain::mediaUnavailable(const QString& problem) {
    m_mediaProblem = tr("The media engine could not be loaded: %1. Adding, "
                        "playing and converting files are turned off; installing "
                        "the program again mends it.")
                         .arg(problem);
    m_mmoLog->appendPlainText(m_mediaProblem);
    qWarning().noquote() << m_mediaProblem;
    for (const char* name : {"btnAdd", "btnStart", "btnStart2"}) {
        if (auto* button = findChild<QPushButton*>(QLatin1String(name))) {
            button->setEnabled(false);
            button->setToolTip(m_mediaProblem);
        }
    }
    for (const char* name : {"Add1", "pmAdd", "Start1"}) {
        if (QAction* a = action(QLatin1String(name))) {
            a->setEnabled(false);
        }
    }
    updateRowCommands();
    m_preview->setUnavailable(m_mediaProblem);
    dialogs().error(this, m_mediaProblem);
}

bool TfrmMain::refusedForMissingMedia() {
    if (!m_mediaProblem.isEmpty()) {
        dialogs().error(this, m_mediaProblem);
        return true;
    }
    try {
        attachEngine(); // waits for the engine while it loads
    } catch (const FFmpegException& e) {
        mediaUnavailable(e.text());
        return true;
    }
    return false;
}

void TfrmMain::onShow() {
    if (m_inShow) {
        return;
    }
    m_inShow = true;
    // A step that throws (a settings file that cannot be written) must not leave every later
    // showing skipped.
    const auto done = qScopeGuard([this] { m_inShow = false; });
    // 1. (The window's size comes once the option boxes hold their entries, below.)
    // 2. Preview panel.
    resetPreviewPanel();
    // 3. Double-buffered painting is Qt's default; the conversion preview picture is made by
    //    the batch service when a batch starts.
    // 4. Settings.
    if (!m_settingsProblem.isEmpty()) {
        dialogs().warning(this, std::exchange(m_settingsProblem, QString()));
    }
    readSettingsAtShow();
    // 5. Media list columns.
    setupListColumns();
    // 6. Version text and caption.
    m_context->setVersionText(buildVersionText());
    setWindowTitle(m_context->ProductName() + m_context->VersionText());
    // 7. Profile list.
    buildProfileList();
    // At the first showing, with the option boxes filled: the default size around the client
    // area, centred on the screen. Later showings keep the size the user gave it.
    if (!std::exchange(m_sized, true)) {
        const QSize frame = sizeHint() - centralWidget()->sizeHint();
        fitWindow(this, ClientSize + frame, WindowResize::Resizable);
        if (const QScreen* s = screen()) {
            move(s->availableGeometry().center() - rect().center());
        }
    }
    // 8. Update check; at the first showing once the window has painted itself, as its
    //    request loads the TLS libraries, which the window does not need to appear.
    ClosingForUpgrade = false;
    if (m_painted) {
        runUpdateCheck();
    } else {
        m_checkUpdatesAfterPaint = true;
    }
    m_inShow = false;
    reportRestoredList();
    emit shown();
}

void TfrmMain::readSettingsAtShow() {
    const IniFile ini = m_context->settings();
    m_edDirectory->setText(settings::outputDir(ini));
    paintPickerBackground(m_edDirectory, "QLineEdit");
    CurrentFormatCode = settings::formatCode(ini);
    CurrentFormatName = settings::formatName(ini, settings::DefaultFormatNameAtShow);
}

void TfrmMain::setupListColumns() {
    m_lvFiles->setupColumns();
}

void TfrmMain::buildProfileList() {
    m_picker->rebuild();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!ClosingForUpgrade &&
        !dialogs().question(this, tr("Warning"), tr("Do you really want to exit?"))) {
        event->ignore();
        return;
    }
    // The window goes at once; a batch still ending is waited for after that.
    hide();
    m_updateCheck->abort();
    saveProfileListState();
    flushList();
    detachBatchEvents();
    stopBatch();
    closePlayer();
    event->accept();
}

void TfrmMain::saveProfileListState() {
    m_picker->saveState();
}

void TfrmMain::stopBatch() {
    if (m_batch) {
        m_batch->stop(true);
    }
}

} // namespace quarn
