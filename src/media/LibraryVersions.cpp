/*
 * Compares each FFmpeg library's run-time version with the version its headers gave at build time,
 * and reports every major mismatch as one text line.
 */
#include "media/LibraryVersions.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QStringList>

namespace quarn {

QString codecLibraryProblems() {
    struct Library {
        const char* name;
        unsigned inUse;
        unsigned builtFor;
    };
    // Each entry pairs the library's run-time version call with the packed version number from its
    // header.
    const Library libraries[] = {
        {"libavutil", avutil_version(), LIBAVUTIL_VERSION_INT},
        {"libavcodec", avcodec_version(), LIBAVCODEC_VERSION_INT},
        {"libavformat", avformat_version(), LIBAVFORMAT_VERSION_INT},
        {"libavfilter", avfilter_version(), LIBAVFILTER_VERSION_INT},
        {"libswscale", swscale_version(), LIBSWSCALE_VERSION_INT},
        {"libswresample", swresample_version(), LIBSWRESAMPLE_VERSION_INT},
    };
    QStringList problems;
    for (const Library& l : libraries) {
        // Only major numbers are compared, so 60.3 in use with headers of 60.1 is no problem.
        if (AV_VERSION_MAJOR(l.inUse) != AV_VERSION_MAJOR(l.builtFor)) {
            problems << QStringLiteral("%1 %2.%3.%4 in use, built for %5")
                            .arg(QLatin1String(l.name))
                            .arg(AV_VERSION_MAJOR(l.inUse))
                            .arg(AV_VERSION_MINOR(l.inUse))
                            .arg(AV_VERSION_MICRO(l.inUse))
                            .arg(AV_VERSION_MAJOR(l.builtFor));
        }
    }
    // Joined with newlines; with no mismatch the list is empty and so is the string.
    return problems.join(QLatin1Char('\n'));
}

} // namespace quarn
