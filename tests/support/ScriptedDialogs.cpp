/*
 * Stands in for the dialogs service in tests. The constructor registers this object through
 * setDialogs and the destructor passes nullptr, so registration lasts as long as the object does.
 * message() and question() append to shown, and question() also takes its result from answers. The
 * file and folder choosers keep the folder and filter they were given and take their result from
 * their own queue.
 */
#include "ScriptedDialogs.h"

namespace quarn::test {

ScriptedDialogs::ScriptedDialogs() {
    setDialogs(this);
}

ScriptedDialogs::~ScriptedDialogs() {
    setDialogs(nullptr);
}

void ScriptedDialogs::message(QWidget*, const QString& caption, const QString& text,
                              MessageIcon icon) {
    shown.append({caption, text, icon});
}

bool ScriptedDialogs::question(QWidget*, const QString& caption, const QString& text) {
    shown.append({caption, text, MessageIcon::Question});
    return answers.isEmpty() ? false : answers.dequeue();
}

QStringList ScriptedDialogs::openFiles(QWidget*, const QString&, const QString& folder,
                                       const QString& filter) {
    lastFilter = filter;
    lastFolder = folder;
    // lastFilter and lastFolder are overwritten on every call, even when no answer is queued.
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString&, const QString& folder) {
    lastFolder = folder;
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QStringList ScriptedDialogs::texts() const {
    QStringList out;
    for (const auto& m : shown) {
        out << m.text;
    }
    return out;
}

} // namespace quarn::test
