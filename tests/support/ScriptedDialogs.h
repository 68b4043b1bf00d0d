// A dialogs service for tests: records every box it was asked to show and answers questions
// and choosers from queues the test fills. Installs itself for its lifetime.
#pragma once

#include "ui/widgets/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace quarn::test {

struct ShownMessage {
    QString caption;
    QString text;
    MessageIcon icon;
};

class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void message(QWidget* parent, const QString& caption, const QString& text,
                 MessageIcon icon) override;
    bool question(QWidget* parent, const QString& caption, const QString& text) override;
    QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                          const QString& filter) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    void beep() override { ++beeps; }

    // What was shown, in order. Questions are recorded here too, with icon Question.
    QList<ShownMessage> shown;
    int beeps = 0;
    // Answers for question(); an empty queue answers No.
    QQueue<bool> answers;
    // Answers for openFiles() and chooseFolder(); empty queues answer "cancelled".
    QQueue<QStringList> fileAnswers;
    QQueue<QString> folderAnswers;
    // The filter and folder the last openFiles() was given.
    QString lastFilter;
    QString lastFolder;

    QStringList texts() const;
};

} // namespace quarn::test
