/*
 * Resolves which edition runs and where its files lie, and fills the application context from
 * that. Each edition's strings sit in one constant row that editionInfo picks. The TGlobalObject
 * constructor copies that row through its setters, placing the catalogue in the data folder and
 * the settings file where settingsFilePath decides. dataFolderOf finds the data folder from the
 * executable's folder. settingsFilePath moves the settings file to the user's config folder when
 * that data folder is an installed or unwritable one. copySettingsFile and settingsFileProblem
 * check a settings path without changing the source file.
 */
#include "core/GlobalObject.h"

#include "core/BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quarn {

namespace {

const EditionInfo kVideoEdition{
    Edition::Video,         "Quarn Video Converter", "quarnvideoconverter.ini",
    "quarnvideoformat.ini", "skin/videocover.jpg",   build::VideoHomePage,
    build::VideoHelpPage,   build::VideoDownloadPage};

const EditionInfo kMkvEdition{Edition::Mkv,         "Quarn MKV Converter", "quarnmkvconverter.ini",
                              "quarnmkvformat.ini", "skin/mkvcover.jpg",   build::MkvHomePage,
                              build::MkvHelpPage,   build::MkvDownloadPage};

// True only when the path is a directory, claims write permission and a probe file can actually be
// created in it; the probe is removed again.
bool isWritableFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isWritable()) {
        return false;
    }
    // Permission bits can lie (read-only mounts, ACLs): try it.
    QFile probe(QDir(folder).filePath(QStringLiteral(".quarn-write-test")));
    if (!probe.open(QIODevice::WriteOnly)) {
        return false;
    }
    probe.close();
    probe.remove();
    return true;
}

} // namespace

const EditionInfo& editionInfo(Edition edition) {
    return edition == Edition::Mkv ? kMkvEdition : kVideoEdition;
}

Edition builtEdition() {
    return QUARN_EDITION_IS_MKV ? Edition::Mkv : Edition::Video;
}

void setEditionNames(Edition edition) {
    QCoreApplication::setApplicationName(QString::fromLatin1(editionInfo(edition).productName));
}

// Example: versionText(1, 2, 3, 4) gives " 1.234 ", with a blank on each side.
QString versionText(int a, int b, int c, int d) {
    return QStringLiteral(" %1.%2%3%4 ").arg(a).arg(b).arg(c).arg(d);
}

QString buildVersionText() {
    return versionText(build::VersionMajor, build::VersionMinor, build::VersionPatch,
                       build::VersionTweak);
}

// The version text is not set here and stays empty until setVersionText is called.
TGlobalObject::TGlobalObject(Edition edition, const QString& folder) : m_edition(edition) {
    const EditionInfo& e = editionInfo(edition);
    setSettingsFile(settingsFilePath(folder, QString::fromLatin1(e.settingsFileName)));
    setCatalogueFile(QDir(folder).filePath(QString::fromLatin1(e.catalogueFileName)));
    setProductName(QString::fromLatin1(e.productName));
    setDownloadPage(QString::fromLatin1(e.downloadPage));
    setHomePage(QString::fromLatin1(e.homePage));
    setHelpPage(QString::fromLatin1(e.helpPage));
}

TGlobalObject::TGlobalObject() : TGlobalObject(builtEdition(), dataFolder()) {}

void TGlobalObject::setSettingsFile(const QString& v) {
    if (v.size() > 3) {
        m_settingsFile = v;
    }
}

void TGlobalObject::setCatalogueFile(const QString& v) {
    if (v.size() > 3) {
        m_catalogueFile = v;
    }
}

void TGlobalObject::setProductName(const QString& v) {
    if (!v.isEmpty()) {
        m_productName = v;
    }
}

void TGlobalObject::setVersionText(const QString& v) {
    if (!v.isEmpty()) {
        m_versionText = v;
    }
}

void TGlobalObject::setHomePage(const QString& v) {
    if (!v.isEmpty()) {
        m_homePage = v;
    }
}

void TGlobalObject::setHelpPage(const QString& v) {
    if (!v.isEmpty()) {
        m_helpPage = v;
    }
}

void TGlobalObject::setDownloadPage(const QString& v) {
    if (!v.isEmpty()) {
        m_downloadPage = v;
    }
}

// Example: for an executable in /opt/q/bin without the catalogue beside it, /opt/q/share/quarn is
// checked, then the compiled-in folder; when neither has the catalogue, the executable's folder is
// returned anyway.
QString dataFolderOf(const QString& exeDir) {
    const QString catalogue = QString::fromLatin1(editionInfo(builtEdition()).catalogueFileName);
    if (QFileInfo::exists(QDir(exeDir).filePath(catalogue))) {
        return exeDir;
    }
    // An installed tree is found from the executable first, so a package or a
    // `cmake --install --prefix` anywhere works without the prefix compiled in.
    const QString relative = QDir::cleanPath(exeDir + QStringLiteral("/../share/quarn"));
    const QString compiledIn = QString::fromUtf8(build::InstalledDataDir);
    for (const QString& installed : {relative, compiledIn}) {
        if (QFileInfo::exists(QDir(installed).filePath(catalogue))) {
            return installed;
        }
    }
    return exeDir;
}

QString dataFolder() {
    return dataFolderOf(QCoreApplication::applicationDirPath());
}

bool isInstalledDataFolder(const QString& folder) {
    // The path is made absolute and cleaned first, so "/usr/share/quarn/" and
    // "/usr/lib/../share/quarn" both count.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath())
        .endsWith(QStringLiteral("/share/quarn"));
}

QString userConfigFolder() {
    // Not AppConfigLocation: that follows the application name, which differs between the
    // window (its product name) and quarnconvert, and both must read the same settings.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("quarn"));
}

QString settingsFilePath(const QString& folder, const QString& fileName) {
    const QString beside = QDir(folder).filePath(fileName);
    // The installed data folder is shared by every user and owned by the package manager:
    // never written, even when the user could (root).
    if (!isInstalledDataFolder(folder) && isWritableFolder(folder)) {
        return beside;
    }
    const QString configDir = userConfigFolder();
    QDir().mkpath(configDir);
    const QString own = QDir(configDir).filePath(fileName);
    // Seeds only once: an existing user copy is never replaced, and a missing shipped file leaves
    // no user file, so the defaults apply.
    if (!QFileInfo::exists(own) && QFileInfo::exists(beside)) {
        QFile::copy(beside, own);
        // Owner read and write plus read for group and others; IniFile's save refuses a file
        // lacking owner write permission, so this bit must be set.
        QFile(own).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                  QFile::ReadOther);
    }
    return own;
}

bool copySettingsFile(const QString& source, const QString& copy) {
    const QFileInfo info(source);
    // A link to a missing target still passes this test and then fails isFile below, returning
    // false rather than true.
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    if (!info.isFile() || !QFile::copy(source, copy)) {
        return false;
    }
    // The copy is readable and writable by its owner only; a failing permission change reports
    // false even though the copy exists.
    return QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
}

QString settingsFileProblem(const QString& path) {
    const QFileInfo info(path);
    // A link whose target is missing is judged by the folder of the target, not by the folder of
    // the link.
    if (info.isSymLink() && !info.exists()) {
        // Writing through the link creates its target, where the target's folder takes it.
        const QFileInfo target(info.symLinkTarget());
        return isWritableFolder(target.absolutePath())
                   ? QString()
                   : QStringLiteral("it is a link to %1, which does not exist")
                         .arg(info.symLinkTarget());
    }
    if (!info.exists()) {
        return isWritableFolder(info.absolutePath())
                   ? QString()
                   : QStringLiteral("its folder cannot be written");
    }
    if (info.isDir()) {
        return QStringLiteral("it is a folder");
    }
    if (!info.isFile()) {
        return QStringLiteral("it is not a regular file");
    }
    QFile file(path);
    // Opening an existing file for reading and writing neither creates nor truncates it; the
    // handle closes when file leaves scope.
    if (!file.open(QIODevice::ReadWrite)) {
        return file.errorString();
    }
    return QString();
}

} // namespace quarn
