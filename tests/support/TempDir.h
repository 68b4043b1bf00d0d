// A fresh temporary folder per test, removed with everything in it at the end.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace quarn::test {

class TempDir {
public:
    TempDir() { m_dir.setAutoRemove(true); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
};

} // namespace quarn::test
