// The engine's face on the windows' side: the interfaces' anchors, the loading of the engine
// module and the state the windows ask about. Linked into the window program and into the
// module, which is why the interfaces' signals live here: the module emits what the windows
// connected to. Calls no FFmpeg or SDL function.
#include "media/Engine.h"

#include "media/FFmpegException.h"
#include "media/TAVProbe.h"
#include "media/TFFPlayer.h"
#include "media/TFFmpegVCL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

#include <link.h>

namespace quarn {

Engine::~Engine() = default;
TAVProbe::~TAVProbe() = default;
TFFPlayer::TFFPlayer(QObject* parent) : QObject(parent) {}
TFFPlayer::~TFFPlayer() = default;
TFFmpegVCL::TFFmpegVCL(QObject* parent) : QObject(parent) {}
TFFmpegVCL::~TFFmpegVCL() = default;

namespace {

struct Loader {
    std::mutex mutex;
    std::condition_variable finished;
    enum class State { Idle, Loading, Ready, Failed } state = State::Idle;
    Engine* root = nullptr;
    QString problem;
    QString path; // set by the tests; empty = engineModulePath()
    // The loaded module; never unloaded, its objects may live until the program ends.
    std::unique_ptr<QLibrary> module;
};

// Never destroyed: a load still running on its pool thread when the program ends goes on
// using this state while the static objects are torn down, and the module stays mapped anyway.
Loader& loader() {
    static Loader* const state = new Loader;
    return *state;
}

// Loads the module at path and finds its root: null with the reason in *problem.
Engine* loadModule(QLibrary& module, QString* problem) {
    // Said plainly: QLibrary, not finding the file, goes on to other names for it and reports
    // the last of those.
    if (!QFileInfo::exists(module.fileName())) {
        *problem = QStringLiteral("%1: no such file").arg(module.fileName());
        return nullptr;
    }
    if (!module.load()) {
        *problem = module.errorString();
        return nullptr;
    }
    using Version = int (*)();
    using Root = Engine* (*)();
    const auto version = reinterpret_cast<Version>(module.resolve(EngineVersionEntry));
    const auto root = reinterpret_cast<Root>(module.resolve(EngineRootEntry));
    if (!version || !root) {
        *problem = QStringLiteral("%1 is no media engine module (%2)")
                       .arg(module.fileName(), module.errorString());
        return nullptr;
    }
    if (version() != EngineInterfaceVersion) {
        *problem = QStringLiteral("%1 is a media engine of version %2; this program needs "
                                  "version %3")
                       .arg(module.fileName())
                       .arg(version())
                       .arg(EngineInterfaceVersion);
        return nullptr;
    }
    return root();
}

// Runs on the thread that claimed the loading, without the lock: loading takes long.
void load() {
    Loader& l = loader();
    QString path;
    {
        const std::lock_guard lock(l.mutex);
        path = l.path;
    }
    auto module = std::make_unique<QLibrary>(path);
    QString problem;
    Engine* root = loadModule(*module, &problem);
    const std::lock_guard lock(l.mutex);
    l.module = std::move(module);
    l.root = root;
    l.problem = root ? QString() : problem;
    l.state = root ? Loader::State::Ready : Loader::State::Failed;
    l.finished.notify_all();
}

// Claims the loading when nobody has started it, and fixes what is loaded. True when the caller
// is to load.
bool claimLoading() {
    Loader& l = loader();
    const std::lock_guard lock(l.mutex);
    if (l.state != Loader::State::Idle) {
        return false;
    }
    l.state = Loader::State::Loading;
    if (l.path.isEmpty()) {
        l.path = engineModulePath();
    }
    return true;
}

} // namespace

void startLoadingEngine() {
    if (claimLoading()) {
        // The task carries nothing: what it loads waits behind the loader's lock, which
        // ThreadSanitizer can follow (the pool's own hand-over is locked inside QtCore).
        QThreadPool::globalInstance()->start([] { load(); });
    }
}

bool engineLoadFinished() {
    Loader& l = loader();
    const std::lock_guard lock(l.mutex);
    return l.state == Loader::State::Ready || l.state == Loader::State::Failed;
}

Engine& engine() {
    if (claimLoading()) {
        load();
    }
    Loader& l = loader();
    std::unique_lock lock(l.mutex);
    l.finished.wait(
        lock, [&l] { return l.state == Loader::State::Ready || l.state == Loader::State::Failed; });
    if (!l.root) {
        throw FFmpegException(l.problem);
    }
    return *l.root;
}

QString engineProblem() {
    Loader& l = loader();
    const std::lock_guard lock(l.mutex);
    return l.problem;
}

void provideEngine(Engine& root) {
    Loader& l = loader();
    const std::lock_guard lock(l.mutex);
    l.root = &root;
    l.problem.clear();
    l.state = Loader::State::Ready;
    l.finished.notify_all();
}

QString engineModulePath() {
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                               .absoluteFilePath(QStringLiteral(QUARN_ENGINE_MODULE_DIR
                                                                "/" QUARN_ENGINE_MODULE_FILE)));
}

void setEngineModulePath(const QString& path) {
    Loader& l = loader();
    const std::lock_guard lock(l.mutex);
    l.path = path;
}

QStringList mappedMediaLibraries() {
    static const QRegularExpression media(
        QStringLiteral("^(lib(avutil|swresample|swscale|avcodec|avformat|avfilter)\\.so|"
                       "libSDL2|%1$)")
            .arg(QRegularExpression::escape(QStringLiteral(QUARN_ENGINE_MODULE_FILE))));
    QStringList names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const QString name = QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).fileName();
            if (media.match(name).hasMatch()) {
                static_cast<QStringList*>(out)->append(name);
            }
            return 0;
        },
        &names);
    return names;
}

// TFFPlayer's library state belongs to the engine.
bool TFFPlayer::LibrariesLoaded() {
    return engineLoadFinished() && engineProblem().isEmpty() && engine().playerLibrariesLoaded();
}

bool TFFPlayer::LoadLibraries(const QString& folder) {
    try {
        return engine().loadPlayerLibraries(folder);
    } catch (const FFmpegException&) {
        return false;
    }
}

QString TFFPlayer::LastLoadError() {
    if (engineLoadFinished() && !engineProblem().isEmpty()) {
        return engineProblem();
    }
    return engine().playerLoadError();
}

} // namespace quarn
