// One main for every test program: a QApplication on the offscreen platform, so widget
// tests run without a display, and SDL on its dummy audio driver.
#include "ui/widgets/Translations.h"
#include "update/UpdateFeed.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

// ThreadSanitizer builds only. QProcess starts its child with clone(CLONE_VM | CLONE_VFORK):
// the child runs on the parent's memory until it execs. The sanitizer's clone wrapper then
// runs its after-fork code in the child, which lands in the parent's thread state: from the
// first QProcess on, the starting thread's locks and accesses go unseen, every later access
// of another thread to shared state is reported as a race, and a thread started afterwards
// kills the process ("starting new threads after multi-threaded fork"). The tests start
// programs this way, so their clone goes straight to the C library; the child only execs.
extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) noexcept {
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone libcClone = [] {
        void* libc = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
        return reinterpret_cast<Clone>(dlsym(libc, "clone"));
    }();
    va_list more;
    va_start(more, arg);
    pid_t* parentTid = va_arg(more, pid_t*);
    void* tls = va_arg(more, void*);
    pid_t* childTid = va_arg(more, pid_t*);
    va_end(more);
    return libcClone(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
        qputenv("SDL_AUDIODRIVER", "dummy");
    }
    // Qt wants a private runtime folder; CI shells have none.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime =
            QDir::temp().filePath(QStringLiteral("quarn-runtime-%1").arg(getuid()));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QApplication app(argc, argv);
    // The texts as written, whatever the machine's language (English's plural forms included),
    // unless a test is registered to run in another one (--quarn-locale=de_DE).
    QString locale = QStringLiteral("en_US");
    for (const QString& arg : QCoreApplication::arguments()) {
        if (arg.startsWith(QLatin1String("--quarn-locale="))) {
            locale = arg.section(QLatin1Char('='), 1);
        }
    }
    quarn::installTranslations(QLocale(locale));
    // No test reaches the network: without a feed address of their own, windows check nothing.
    quarn::setBuiltInFeedAddress(QString());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
