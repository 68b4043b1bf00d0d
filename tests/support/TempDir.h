// A fresh temporary folder per test, removed with everything in it at the end.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace quarn::test {

class TempDir {
public:
    TempDir() { m_dir.setAutoRemove(true); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // The shipped settings files (catalogue and user settings), writable, as a program started
    // with this folder as its data folder finds them.
    void copyShippedSettings() const {
        for (const char* name : {"quarnmkvformat.ini", "quarnmkvconverter.ini"}) {
            QFile::copy(QStringLiteral(QUARN_SOURCE_DIR "/data/") + name, file(name));
            QFile::setPermissions(file(name), QFile::ReadOwner | QFile::WriteOwner);
        }
    }

private:
    QTemporaryDir m_dir;
};

} // namespace quarn::test
