/*
 * Backs the dialogs service with a single WidgetDialogs instance unless setDialogs installed
 * another; dialogs() picks the installed one when the pointer is set. The warning, information and
 * error shorthands all call the virtual message, so an installed service receives them too.
 * chooseFolder uses the installed folder chooser when one is set, otherwise the platform dialog.
 */
#include "ui/widgets/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace quarn {

namespace {

FolderChooser g_folderChooser;

class WidgetDialogs final : public Dialogs {
public:
    void message(QWidget* parent, const QString& caption, const QString& text,
                 MessageIcon icon) override {
        QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
        // An address, a folder or an error can be selected and copied.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box.exec();
    }

    bool question(QWidget* parent, const QString& caption, const QString& text) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        // No is the default, so pressing Return answers No.
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override {
        return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
    }

    QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) override {
        if (g_folderChooser) {
            return g_folderChooser(parent, caption, folder);
        }
        return QFileDialog::getExistingDirectory(parent, caption, folder);
    }

    void beep() override { QApplication::beep(); }

private:
    // MessageIcon::None leaves the switch and maps to QMessageBox::NoIcon.
    static QMessageBox::Icon toQt(MessageIcon icon) {
        switch (icon) {
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::None:
            break;
        }
        return QMessageBox::NoIcon;
    }
};

WidgetDialogs g_widgetDialogs;
Dialogs* g_dialogs = nullptr;

} // namespace

void Dialogs::warning(QWidget* parent, const QString& text) {
    message(parent, QCoreApplication::translate("quarn::Dialogs", "Warning"), text,
            MessageIcon::Warning);
}

// Shows no icon, with the application name as the caption.
void Dialogs::information(QWidget* parent, const QString& text) {
    message(parent, QApplication::applicationName(), text, MessageIcon::None);
}

void Dialogs::error(QWidget* parent, const QString& text) {
    message(parent, QApplication::applicationName(), text, MessageIcon::Error);
}

Dialogs& dialogs() {
    // Falls back to the built-in widget dialogs whenever no service is installed, including after
    // setDialogs(nullptr).
    return g_dialogs ? *g_dialogs : g_widgetDialogs;
}

void setDialogs(Dialogs* service) {
    g_dialogs = service;
}

void setFolderChooser(FolderChooser chooser) {
    // An empty chooser makes chooseFolder use QFileDialog again.
    g_folderChooser = std::move(chooser);
}

} // namespace quarn
