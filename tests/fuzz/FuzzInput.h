// What the fuzz targets share: each input reaches the reader under test as a file, the way the
// program meets it, and a broken rule stops the run like a crash, so libFuzzer keeps the input.
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quarn::fuzz {

// Writes the input to `name` in this process's own temporary folder (removed at exit) and
// returns its path. Every call replaces the previous input.
inline QString inputFile(const uint8_t* data, size_t size, const QString& name) {
    static const QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the input to %s\n", qPrintable(path));
        std::abort();
    }
    return path;
}

} // namespace quarn::fuzz

// A rule the reader must keep for every input.
#define QUARN_FUZZ_CHECK(condition)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition);           \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
