// The dialogs service: every message box, question and file or folder chooser of the program
// goes through it, so tests can install a scripted service that records and answers.
// UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace quarn {

enum class MessageIcon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A box with one OK button.
    virtual void message(QWidget* parent, const QString& caption, const QString& text,
                         MessageIcon icon) = 0;
    // A box with Yes and No and a question mark; true for Yes.
    virtual bool question(QWidget* parent, const QString& caption, const QString& text) = 0;
    // The open-file dialog; empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                  const QString& filter) = 0;
    // The folder chooser; empty when cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& caption,
                                 const QString& folder) = 0;
    // The system's warning sound.
    virtual void beep() = 0;

    // Shorthands for the boxes the program uses most.
    void warning(QWidget* parent, const QString& text);     // caption "Warning"
    void information(QWidget* parent, const QString& text); // caption: the application title
    void error(QWidget* parent, const QString& text);       // caption: the application title
};

// The service in force; the real one unless a test installed another.
Dialogs& dialogs();
// Installs a service (tests); nullptr puts the real one back. The caller keeps ownership.
void setDialogs(Dialogs* service);

// The folder chooser the real service shows: the program installs its own folder tree at start;
// without one the service falls back to the platform's folder dialog.
using FolderChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder)>;
void setFolderChooser(FolderChooser chooser);

} // namespace quarn
