/*
 * Chooses output names and moves converted files into place. Final names come from firstFree,
 * which tries "_(new)" and then "_(new_n)" against existing files and an optional set of names
 * already handed out; temporary names are hidden ".base.partN.ext" siblings of the final name.
 * TemporaryOutput creates its temporary file with O_EXCL and holds an exclusive flock on it while
 * it lives; commit renames it under one of three replace policies. removeLeftoverOutputs deletes
 * only unlocked regular files matching the temporary pattern, so a running conversion's file
 * survives another run's sweep. The reserving constructor opens nothing, so create() must succeed
 * before the engine writes.
 */
#include "conversion/OutputNaming.h"

#include "core/AppSettings.h"
#include "core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarn {

namespace {

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Renames without ever replacing an existing file; 0 or the errno of the failure.
int renameNoReplace(const QString& from, const QString& to) {
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the kernel refuse an existing target with EEXIST in the same step as
    // the rename, so no check-then-rename race exists.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL or ENOSYS mean the flag or the call is unsupported; any other errno, EEXIST included,
    // is returned as the answer.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the flag: a hard link cannot replace anything either.
    if (::link(a.constData(), b.constData()) != 0) {
        // link fails with EEXIST when the target exists, so this path also never replaces a file.
        return errno;
    }
    ::unlink(a.constData());
    // The result of unlink is not checked: once the link exists, 0 is returned.
    return 0;
}

// True when the open file and the directory entry at path are the same file.
bool sameFile(int fd, const QString& path) {
    struct stat held {};
    struct stat named {};
    // lstat does not follow a link, so a symbolic link at path never matches the file it points
    // to.
    return ::fstat(fd, &held) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// ".clip.part.mp4", then ".clip.part1.mp4", ".clip.part2.mp4" … beside "clip.mp4".
QString temporaryCandidate(const QString& finalName, int n) {
    // Example: "/out/clip.mp4" with n=2 gives "/out/.clip.part2.mp4"; "/out/clip" with n=0 gives
    // "/out/.clip.part".
    const QFileInfo info(finalName);
    const QString ext = info.suffix();
    return info.dir().filePath(QStringLiteral(".") + info.completeBaseName() +
                               QStringLiteral(".part") + (n > 0 ? QString::number(n) : QString()) +
                               (ext.isEmpty() ? QString() : "." + ext));
}

bool isTaken(const QString& path, const QSet<QString>* taken) {
    // With a null taken set only the disk is checked.
    return QFileInfo::exists(path) || (taken && taken->contains(path));
}

// base + "_(new)" + suffix, else base + "_(new_n)" + suffix with the first free n.
QString firstFree(const QString& base, const QString& suffix, const QSet<QString>* taken) {
    // Example: base "/out/clip", suffix ".mp4", with "clip_(new).mp4" and "clip_(new_1).mp4"
    // present gives "/out/clip_(new_2).mp4". The loop has no upper bound.
    QString name = base + QStringLiteral("_(new)") + suffix;
    for (int n = 1; isTaken(name, taken); ++n) {
        name = base + QStringLiteral("_(new_%1)").arg(n) + suffix;
    }
    return name;
}

} // namespace

QString outputFileName(IniFile& ini, const QString& sourcePath, const QString& suffix,
                       QSet<QString>* taken, const std::function<void(const QString&)>& warn) {
    const QString folder = settings::ensureFolder(ini, settings::OutPutDir, warn);
    return nextOutputName(folder, sourcePath, suffix, taken);
}

QString nextOutputName(QString folder, const QString& sourcePath, const QString& suffix,
                       QSet<QString>* taken) {
    if (!folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/'))) {
        folder += QDir::separator();
    }
    const QString base = folder + QFileInfo(sourcePath).completeBaseName();
    const QString name = firstFree(base, suffix, taken);
    // Adding the name makes a later call in the same batch skip it although no file exists yet.
    if (taken) {
        taken->insert(name);
    }
    return name;
}

QString temporaryOutputName(const QString& finalName) {
    QString name = temporaryCandidate(finalName, 0);
    // Only existence on disk is checked here; nothing is reserved or locked.
    for (int n = 1; QFileInfo::exists(name); ++n) {
        name = temporaryCandidate(finalName, n);
    }
    return name;
}

namespace {

// commitOutputFile with the reason of a failure.
QString commitToFreeName(const QString& temporaryName, const QString& finalName, int* error) {
    const QFileInfo info(finalName);
    QString base = info.dir().filePath(info.completeBaseName());
    // "clip_(new)" → "clip"; the free variant is searched from the plain base.
    const int mark = base.lastIndexOf(QStringLiteral("_(new"));
    // Example: "/out/clip_(new_1).mp4" gives base "/out/clip", so the retry searches from
    // "clip_(new).mp4" rather than "clip_(new_1)_(new).mp4".
    if (mark >= 0) {
        base.truncate(mark);
    }
    const QString suffix = info.suffix().isEmpty() ? QString() : "." + info.suffix();
    QString target = finalName;
    // A name taken between the look and the move is tried again with the next free one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The first attempt uses finalName unchanged when it is still free.
        if (QFileInfo::exists(target)) {
            target = firstFree(base, suffix, nullptr);
        }
        *error = renameNoReplace(temporaryName, target);
        if (*error == 0) {
            return target;
        }
        // Only EEXIST, a name taken in the meantime, is retried, up to 100 times; any other errno
        // ends with an empty name and that errno in *error.
        if (*error != EEXIST) {
            break;
        }
    }
    return {};
}

} // namespace

QString commitOutputFile(const QString& temporaryName, const QString& finalName) {
    int error = 0;
    // The errno is dropped here: the caller only sees an empty name.
    return commitToFreeName(temporaryName, finalName, &error);
}

int removeLeftoverOutputs(const QString& finalName, const QString& keep) {
    struct stat kept {};
    // stat follows links and the match is by device and inode, so the source is spared under
    // whatever name it is reached.
    const bool keeping = !keep.isEmpty() && ::stat(QFile::encodeName(keep).constData(), &kept) == 0;
    const QFileInfo info(finalName);
    const QString ext = info.suffix();
    // Example: for "/out/clip.mp4" it matches ".clip.part.mp4" and ".clip.part12.mp4"; escaping
    // keeps dots in the name literal.
    const QRegularExpression ours(
        QStringLiteral("^\\.%1\\.part[0-9]*%2$")
            .arg(QRegularExpression::escape(info.completeBaseName()),
                 ext.isEmpty() ? QString() : "\\." + QRegularExpression::escape(ext)));
    const QDir dir = info.dir();
    int removed = 0;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!ours.match(name).hasMatch()) {
            continue;
        }
        const QString path = dir.filePath(name);
        // Non-blocking and without following links: a leftover is a plain file or nothing.
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        // O_NOFOLLOW makes opening a symbolic link fail, and such an entry is skipped.
        if (fd < 0) {
            continue;
        }
        struct stat st {};
        // A running conversion holds its lock until its file is committed or removed.
        const bool spared = keeping && ::fstat(fd, &st) == 0 && st.st_dev == kept.st_dev &&
                            st.st_ino == kept.st_ino;
        // LOCK_NB fails while a live TemporaryOutput holds its lock; sameFile after locking checks
        // that the name still refers to the locked file before unlinking it.
        if (!spared && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path) &&
            ::unlink(QFile::encodeName(path).constData()) == 0) {
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}

TemporaryOutput::TemporaryOutput(QString finalName, const QString& source)
    : m_final(std::move(finalName)), m_source(source) {
    m_temporary = temporaryCandidate(m_final, 0);
    // Sweeps leftovers, then takes the first free candidate among n = 0 to 999.
    open(true);
}

TemporaryOutput::TemporaryOutput(QString finalName, const QString& source, QSet<QString>* reserved)
    : m_final(std::move(finalName)), m_source(source) {
    m_temporary = temporaryCandidate(m_final, 0);
    // Only a name is chosen here: no sweep, no file and no lock until create().
    for (int n = 1; QFileInfo::exists(m_temporary) || (reserved && reserved->contains(m_temporary));
         ++n) {
        m_temporary = temporaryCandidate(m_final, n);
    }
    if (reserved) {
        reserved->insert(m_temporary);
    }
}

bool TemporaryOutput::create() {
    // Already open counts as success, so a second call does nothing.
    return m_fd >= 0 || open(false);
}

bool TemporaryOutput::open(bool nextFree) {
    removeLeftoverOutputs(m_final, m_source);
    // A chosen name is tried a second time only after another run's sweep took it.
    const int attempts = nextFree ? 1000 : 2;
    for (int n = 0; n < attempts; ++n) {
        if (nextFree) {
            m_temporary = temporaryCandidate(m_final, n);
        }
        // O_EXCL fails on an existing name, so a file of another run is never reused.
        const int fd = ::open(QFile::encodeName(m_temporary).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST && nextFree) {
                continue;
            }
            m_errorKind = outputFileErrorKind(errno);
            m_error = QCoreApplication::translate("quarn::OutputNaming", "Cannot create \"%1\": %2")
                          .arg(m_final, systemError(errno));
            return false;
        }
        // Another run's leftover sweep may have caught the new file before the lock: then it
        // removes it, and the next name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, m_temporary)) {
            m_fd = fd;
            return true;
        }
        ::close(fd);
    }
    // Reached only when every attempt was lost to a sweep or, with nextFree, every candidate
    // existed.
    m_errorKind = TErrorKind::Other;
    m_error = QCoreApplication::translate("quarn::OutputNaming",
                                          "Cannot create \"%1\": no free temporary name")
                  .arg(m_final);
    return false;
}

TemporaryOutput::~TemporaryOutput() {
    discard();
}

void TemporaryOutput::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void TemporaryOutput::discard() {
    // The unlink happens only while the descriptor is held, so a committed, released file is never
    // removed.
    if (m_fd >= 0) {
        ::unlink(QFile::encodeName(m_temporary).constData());
    }
    release();
}

QString TemporaryOutput::commit(Replace how) {
    if (m_fd < 0) {
        // An error from a failed creation is kept rather than replaced.
        if (m_error.isEmpty()) {
            m_errorKind = TErrorKind::Other;
            m_error = QCoreApplication::translate("quarn::OutputNaming",
                                                  "\"%1\" was already moved or removed")
                          .arg(m_final);
        }
        return {};
    }
    int error = 0;
    QString target = m_final;
    switch (how) {
    case Replace::FreeName:
        target = commitToFreeName(m_temporary, m_final, &error);
        break;
    case Replace::Overwrite:
        // A plain rename replaces an existing final file in one step.
        error = ::rename(QFile::encodeName(m_temporary).constData(),
                         QFile::encodeName(m_final).constData()) == 0
                    ? 0
                    : errno;
        break;
    case Replace::Never:
        error = renameNoReplace(m_temporary, m_final);
        break;
    }
    if (error == 0) {
        // Closing the descriptor drops the lock; the file now lives under its final name.
        release();
        return target;
    }
    m_errorKind = outputFileErrorKind(error);
    m_error = error == EEXIST
                  ? QCoreApplication::translate(
                        "quarn::OutputNaming",
                        "\"%1\" appeared during the conversion and was not replaced")
                        .arg(m_final)
                  : QCoreApplication::translate("quarn::OutputNaming",
                                                "Cannot move the converted file to \"%1\": %2")
                        .arg(m_final, systemError(error));
    const QString temporary = m_temporary;
    discard();
    // A folder that became unwritable keeps the finished file under its hidden name: the user
    // is told where to find it.
    if (QFileInfo(temporary).exists()) {
        const QFileInfo kept(temporary);
        m_error += QCoreApplication::translate("quarn::OutputNaming",
                                               ". The converted file was kept as \"%1\" in \"%2\"")
                       .arg(kept.fileName(), QDir::toNativeSeparators(kept.absolutePath()));
    }
    return {};
}

QString TemporaryOutput::userText(const QString& engineText) const {
    QString text = engineText;
    // Every occurrence of the temporary path in the text is replaced.
    return text.replace(m_temporary, m_final);
}

} // namespace quarn
