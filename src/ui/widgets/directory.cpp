/*
 * A folder picker: a tree over a QFileSystemModel that shows only folders and drives. prepare and
 * choose select the nearest existing folder and expand its parents. The model loads folders as
 * they are needed, so each directoryLoaded signal runs showTarget again while m_target is set and
 * lies under the loaded path. A mouse press clears m_target, after which loads no longer move the
 * selection. onOk stores m_result and accepts; chooseShared reuses one dialog for each top-level
 * window.
 */
#include "ui/widgets/directory.h"

#include "ui/widgets/Dialogs.h"
#include "ui/widgets/WindowFit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace quarn {

namespace {

// The designed size, which fitWindow grows to the layout's hint and bounds to the screen.
const QSize DialogSize(322, 351);

// The nearest folder of `folder` that exists, the home folder when none does.
QString existingFolder(const QString& folder) {
    if (!folder.isEmpty()) {
        QFileInfo info(QDir::cleanPath(QDir(folder).absolutePath()));
        // Climbs parent by parent. For example, "/home/u/gone/sub" with "gone" missing ends at
        // "/home/u".
        while (!info.isDir()) {
            const QString parent = info.absolutePath();
            // At the root, absolutePath equals the path itself, which ends the climb.
            if (parent == info.absoluteFilePath()) {
                break;
            }
            info = QFileInfo(parent);
        }
        // When even the root is not a folder, the home folder is used.
        if (info.isDir()) {
            return info.absoluteFilePath();
        }
    }
    return QDir::homePath();
}

} // namespace

bool isOnCdRom(const QString& path) {
    const QStorageInfo storage(path);
    // A path that cannot be resolved, or a volume that is writable, never counts as a CD-ROM.
    if (!storage.isValid() || !storage.isReadOnly()) {
        return false;
    }
    // Lower-cased, so "UDF" matches as well.
    const QByteArray type = storage.fileSystemType().toLower();
    return type == "iso9660" || type == "udf";
}

TfmDirectory::TfmDirectory(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmDirectory"));
    setWindowTitle(tr("Brows"));
    m_label = new QLabel(tr("Please select an output directory:"), this);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(QDir::rootPath());

    stview_selectdir = new QTreeView(this);
    stview_selectdir->setObjectName(QStringLiteral("stview_selectdir"));
    stview_selectdir->setAccessibleName(tr("Folders"));
    stview_selectdir->setModel(m_model);
    stview_selectdir->header()->hide();
    // Only the name column stays visible.
    for (int column = 1; column < m_model->columnCount(); ++column) {
        stview_selectdir->hideColumn(column);
    }
    stview_selectdir->setSelectionMode(QAbstractItemView::SingleSelection);
    m_label->setBuddy(stview_selectdir);

    btnOk = new QPushButton(tr("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(tr("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnOk, btnCancel}) {
        b->setMinimumSize(76, 28);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(m_label);
    layout->addWidget(stview_selectdir, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    fitWindow(this, DialogSize, WindowResize::Fixed);

    // The rule follows the selection, whether a click (either button) or a key moved it.
    connect(stview_selectdir->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TfmDirectory::applyOkRule);
    connect(stview_selectdir, &QTreeView::clicked, this, &TfmDirectory::applyOkRule);
    // Once the user presses, a folder that finishes loading no longer pulls the selection back to
    // the target.
    connect(stview_selectdir, &QTreeView::pressed, this, [this] { m_target.clear(); });
    connect(m_model, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // The slash keeps "/home/ab" from counting as under "/home/a". A root "/" already ends
        // with one.
        const QString prefix =
            loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
        if (!m_target.isEmpty() && (m_target == loaded || m_target.startsWith(prefix))) {
            showTarget();
        }
    });
    connect(btnOk, &QPushButton::clicked, this, &TfmDirectory::onOk);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfmDirectory::selectedFolder() const {
    const QModelIndex index = stview_selectdir->currentIndex();
    return index.isValid() ? m_model->filePath(index) : QString();
}

void TfmDirectory::prepare(const QString& folder) {
    m_result.clear();
    m_target = existingFolder(folder);
    showTarget();
}

void TfmDirectory::showTarget() {
    const QModelIndex index = m_model->index(m_target);
    // Every ancestor is expanded so that the target row can be shown and scrolled to.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        stview_selectdir->expand(up);
    }
    stview_selectdir->setCurrentIndex(index);
    stview_selectdir->scrollTo(index, QAbstractItemView::PositionAtCenter);
    applyOkRule();
}

QString TfmDirectory::choose(const QString& folder) {
    prepare(folder);
    // prepare has cleared m_result, so a cancelled dialog returns an empty string.
    return exec() == QDialog::Accepted ? m_result : QString();
}

void TfmDirectory::applyOkRule() {
    // Only an existing folder of the local file system can be confirmed; the tree shows
    // nothing else, but a folder can vanish while the dialog is open.
    const QString path = selectedFolder();
    btnOk->setEnabled(!path.isEmpty() && QFileInfo(path).isDir());
}

void TfmDirectory::onOk() {
    // Checked again because the folder may have vanished since the selection last changed.
    applyOkRule();
    if (!btnOk->isEnabled()) {
        return;
    }
    const QString path = selectedFolder();
    // When a CD-ROM check is set and it reports the path, m_result stays empty and the dialog
    // stays open.
    if (isCdRom && isCdRom(path)) {
        m_result.clear();
        dialogs().message(
            this, QApplication::applicationName(),
            tr("Output folder cannot be located in CD-ROM.Please select another folder."),
            MessageIcon::Information);
        return;
    }
    m_result = path;
    accept();
}

QString TfmDirectory::chooseShared(QWidget* parent, const QString& folder) {
    QWidget* owner = parent;
    // Climbs to the top-level window.
    while (owner && owner->parentWidget()) {
        owner = owner->parentWidget();
    }
    if (!owner) {
        // Without a parent, a dialog is built on the stack for this call alone.
        TfmDirectory once;
        return once.choose(folder);
    }
    // Lives as long as the owning top-level window, which for the program is its main window.
    static QPointer<TfmDirectory> shared;
    // The QPointer is null once the dialog is deleted with its owner. A different owner gets a
    // dialog of its own.
    if (!shared || shared->parentWidget() != owner) {
        shared = new TfmDirectory(owner);
    }
    return shared->choose(folder);
}

} // namespace quarn
