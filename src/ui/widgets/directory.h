// The folder chooser "Brows": a modal folder tree that returns one folder. One instance is
// created the first time the main window's output row or the preferences dialog needs it and
// is then shared by both; the dialogs service shows it (chooseFolder). UI thread only.
#pragma once

#include <QDialog>

#include <functional>

class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace quarn {

// True when `path` lies on a read-only CD or DVD file system (iso9660 or udf).
bool isOnCdRom(const QString& path);

class TfmDirectory : public QDialog {
    Q_OBJECT
public:
    explicit TfmDirectory(QWidget* parent = nullptr);

    // Showing steps: the tree selects `folder` (or its nearest existing parent, else the home
    // folder), the OK rule is applied and the result is cleared. choose() calls it.
    void prepare(const QString& folder);
    // Shows the dialog modally at `folder`; the confirmed folder, or "" when none was.
    QString choose(const QString& folder);
    // The folder confirmed during this showing; empty until OK succeeds.
    const QString& chosenFolder() const { return m_result; }
    // The folder the tree has selected ("" when none).
    QString selectedFolder() const;

    // The CD-ROM test OK applies; tests replace it.
    std::function<bool(const QString& path)> isCdRom = isOnCdRom;

    // The shared instance, created on first use as a child of `parent`'s top-level window;
    // shows it at `folder` and returns its result. This is the dialogs service's chooser.
    static QString chooseShared(QWidget* parent, const QString& folder);

    QTreeView* stview_selectdir;
    QPushButton* btnOk;
    QPushButton* btnCancel;

private:
    void applyOkRule();
    void onOk();
    void showTarget();

    QFileSystemModel* m_model;
    QLabel* m_label;
    QString m_result;
    // The folder prepare() selected, kept in view while the tree lists its parents (the model
    // reads folders on a thread of its own); forgotten at the user's first click.
    QString m_target;
};

} // namespace quarn
