// The main window's menus: File, Edit, Tools with the skins, Related Software and Help.
#include "ui/app/WinMain.h"

#include "core/AppSettings.h"
#include "core/BuildConfig.h"
#include "core/IniFile.h"
#include "ui/app/WinAbout.h"
#include "ui/widgets/Desktop.h"
#include "ui/widgets/Skins.h"

#include <QMenuBar>

namespace quarn {

// Every menu entry is made here. The object name is the key that action() later looks up, and the
// entry's enabled state is set as it is created.
QAction* TfrmMain::addEntry(QMenu* menu, const QString& name, const QString& caption,
                            bool enabled) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setEnabled(enabled);
    return a;
}

// findChild searches all of the window's descendants by object name. It returns null when no entry
// carries that name.
QAction* TfrmMain::action(const QString& name) const {
    return findChild<QAction*>(name);
}

// The menus are added to the bar in the order they are built: File, Edit, Tools, Related Software,
// Help. Each entry gets an object name, so action() can find it later.
void TfrmMain::buildMenus() {
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File1"));
    QAction* add = addEntry(file, QStringLiteral("Add1"), tr("&Add"));
    // QKeySequence::Open maps to the platform's usual open shortcut, for example Ctrl+O.
    add->setShortcut(QKeySequence::Open);
    connect(add, &QAction::triggered, this, &TfrmMain::Add);
    connect(addEntry(file, QStringLiteral("Remove1"), tr("&Remove")), &QAction::triggered, this,
            &TfrmMain::Remove);
    connect(addEntry(file, QStringLiteral("Clear1"), tr("&Clear")), &QAction::triggered, this,
            &TfrmMain::Clear);
    file->addSeparator();
    connect(addEntry(file, QStringLiteral("Start1"), tr("&Start")), &QAction::triggered, this,
            &TfrmMain::Start);
    file->addSeparator();
    QAction* exit = addEntry(file, QStringLiteral("Exit1"), tr("&Exit"));
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q)); // with the exit question
    // Exit goes through QWidget::close, so it takes the same close-event path as the window's
    // close button.
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    connect(addEntry(edit, QStringLiteral("Crop1"), tr("&Crop"), false), &QAction::triggered, this,
            &TfrmMain::Crop);
    connect(addEntry(edit, QStringLiteral("Trim1"), tr("&Trim"), false), &QAction::triggered, this,
            [this] { Trim(); });
    connect(addEntry(edit, QStringLiteral("WaterMark1"), tr("&Video Effect && Water Mark"), false),
            &QAction::triggered, this, [this] { WaterMark(); });
    edit->addSeparator();
    // "&Crop" has Alt+C in this menu.
    connect(addEntry(edit, QStringLiteral("CheckAll1"), tr("Check &All"), false),
            &QAction::triggered, this, &TfrmMain::CheckAll);
    connect(addEntry(edit, QStringLiteral("UncheckAll1"), tr("&Uncheck All"), false),
            &QAction::triggered, this, &TfrmMain::UncheckAll);
    connect(addEntry(edit, QStringLiteral("ReverseCheck1"), tr("&Reverse Check"), false),
            &QAction::triggered, this, &TfrmMain::ReverseCheck);
    connect(addEntry(edit, QStringLiteral("Check1"), tr("C&heck"), false), &QAction::triggered,
            this, [this] { CheckSelected(true); });
    connect(addEntry(edit, QStringLiteral("Uncheck1"), tr("U&ncheck"), false), &QAction::triggered,
            this, [this] { CheckSelected(false); });
    // The row commands are created disabled. updateRowCommands runs each time the Edit menu is
    // about to open, before its entries are shown.
    connect(edit, &QMenu::aboutToShow, this, &TfrmMain::updateRowCommands);

    QMenu* tools = bar->addMenu(tr("&Tools"));
    tools->setObjectName(QStringLiteral("Tools1"));
    connect(addEntry(tools, QStringLiteral("Preference1"), tr("&Preference")), &QAction::triggered,
            this, [this] { showPreferences(); });
    QMenu* skin = tools->addMenu(tr("&Skin"));
    skin->setObjectName(QStringLiteral("Skin1"));
    // The index of each skin entry in m_skinEntries equals its skin index, which setSkinCheck and
    // chooseSkin rely on. The names come out as "Skin" + (i + 1) + "1", for example "Skin11" for i
    // = 0.
    for (int i = 0; i < SkinCount; ++i) {
        QAction* a =
            addEntry(skin, QStringLiteral("Skin%1").arg(i + 1) + QLatin1Char('1'), skinCaption(i));
        a->setCheckable(true);
        // i is captured by value, so each entry reports its own skin index.
        connect(a, &QAction::triggered, this, [this, i] { chooseSkin(i); });
        m_skinEntries << a;
    }
    connect(skin, &QMenu::aboutToShow, this, &TfrmMain::updateSkinChecks);
    // The marks are set once here so they are right before the first opening. They are set again
    // on each opening to pick up the stored index.
    updateSkinChecks();

    QMenu* related = bar->addMenu(tr("Related Software"));
    related->setObjectName(QStringLiteral("RelatedSoftware1"));
    // n counts from 1, so the entries are named Related1, Related2 and so on, in the order of
    // build::RelatedProducts.
    int n = 1;
    for (const auto& product : build::RelatedProducts) {
        // The address is converted once and captured by value in the lambda that opens it.
        const QString address = QString::fromUtf8(product.address);
        connect(addEntry(related, QStringLiteral("Related%1").arg(n++),
                         QString::fromUtf8(product.caption)),
                &QAction::triggered, this, [address] { openWebPage(address); });
    }

    QMenu* help = bar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    QAction* helpPage = addEntry(help, QStringLiteral("Help2"), tr("&Help"));
    helpPage->setShortcut(QKeySequence(Qt::Key_F1));
    // The help page is read from the context each time the entry is triggered, not when the menu
    // is built.
    connect(helpPage, &QAction::triggered, this, [this] { openWebPage(m_context->HelpPage()); });
    connect(addEntry(help, QStringLiteral("WebSite1"), tr("&Web Site")), &QAction::triggered, this,
            [this] { openWebPage(m_context->HomePage()); });
    connect(addEntry(help, QStringLiteral("SupportandContact1"), tr("&Support and Contact")),
            &QAction::triggered, this,
            [] { openWebPage(QString::fromUtf8(build::MakerHomePage)); });
    help->addSeparator();
    connect(addEntry(help, QStringLiteral("About1"), tr("&About")), &QAction::triggered, this,
            [this] { showAbout(); });
}

void TfrmMain::updateSkinChecks() {
    setSkinCheck(settings::skinIndex(m_context->settings()));
}

void TfrmMain::setSkinCheck(int index) {
    // Any index outside the entries becomes -1, which clears every mark. For example, with 5 skins
    // a stored index of 7 leaves no entry checked.
    m_checkedSkin = index >= 0 && index < m_skinEntries.size() ? index : -1;
    for (int i = 0; i < m_skinEntries.size(); ++i) {
        m_skinEntries[i]->setChecked(i == m_checkedSkin);
    }
}

void TfrmMain::chooseSkin(int index) {
    // QList::value returns null for an index out of range, so an unknown skin does nothing.
    QAction* entry = m_skinEntries.value(index);
    if (!entry) {
        return;
    }
    // Qt flips a checkable entry before it reports the trigger; what counts is the mark the
    // entry carried before the choice.
    if (m_checkedSkin == index) {
        // Choosing the skin that is already marked only puts the mark back. Nothing is applied or
        // written.
        setSkinCheck(index);
        return;
    }
    // The window is hidden while applySkin runs. The marks are set before it is shown again.
    hide();
    applySkin(index);
    setSkinCheck(index);
    show();
    // The index is stored only after the skin has been applied. updateSkinChecks reads it back on
    // later openings.
    IniFile ini = m_context->settings();
    ini.writeInteger(settings::Section, settings::SkinIndex, index);
}

// The About dialog is created on first use as a child of the main window and then reused. prepare
// runs before every showing. When modal, exec blocks until the dialog closes; otherwise show
// returns at once.
TfrmAbout* TfrmMain::showAbout(bool modal) {
    if (!m_about) {
        m_about = new TfrmAbout(this);
    }
    m_about->prepare(*m_context);
    if (modal) {
        m_about->exec();
    } else {
        m_about->show();
    }
    return m_about;
}

} // namespace quarn
