// The main window's tools: the output-folder row, Tools > Preference, the shared folder chooser
// and the update check that every showing runs.
#include "ui/app/WinMain.h"

#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "ui/app/UpdateCheck.h"
#include "ui/preferences/WinPreference.h"
#include "ui/widgets/Dialogs.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/directory.h"

#include <QLineEdit>
#include <QPushButton>

namespace quarn {

void TfrmMain::buildTools() {
    // The real dialogs service shows the program's own folder tree to both of its users.
    setFolderChooser([](QWidget* parent, const QString&, const QString& folder) {
        return TfmDirectory::chooseShared(parent, folder);
    });
    m_updateCheck = new TUpdateCheck(this);
    connect(m_updateCheck, &TUpdateCheck::upgradeAccepted, this, [this] {
        ClosingForUpgrade = true;
        close();
    });
}

void TfrmMain::connectOutputFolderRow(QPushButton* btnBrows, QPushButton* btnOpen) {
    m_edDirectory->setAccessibleName(tr("Output Directory"));
    // Every change of the field is stored, the one the show handling makes included.
    connect(m_edDirectory, &QLineEdit::textChanged, this, [this](const QString& text) {
        guarded([&] {
            m_context->settings().writeString(settings::Section, settings::OutPutDir, text);
        });
        queueDestinations();
    });
    connect(btnBrows, &QPushButton::clicked, this, [this] {
        const QString folder = dialogs().chooseFolder(
            this, tr("Please select an output directory:"), m_edDirectory->text());
        if (!folder.isEmpty() && folder != m_edDirectory->text()) {
            m_edDirectory->setText(folder);
        }
    });
    connect(btnOpen, &QPushButton::clicked, this, [this] {
        if (m_edDirectory->text().size() > 2 && openFolder) {
            openFolder(settings::outputDir(m_context->settings()));
        }
    });
}

TfrmPreference* TfrmMain::showPreferences(bool modal) {
    if (!m_preference) {
        m_preference = new TfrmPreference(m_context->settings(), this);
    }
    if (modal) {
        m_preference->exec();
    } else {
        m_preference->show();
    }
    return m_preference;
}

void TfrmMain::runUpdateCheck() {
    m_updateCheck->start(*m_context);
}

} // namespace quarn
