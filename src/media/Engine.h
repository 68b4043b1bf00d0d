// The media engine as the windows reach it: a root object that makes the engine's players,
// encoders and probes (media/TFFPlayer.h, TFFmpegVCL.h, TAVProbe.h: interfaces that name no
// FFmpeg or SDL type) and answers what the windows ask of the libraries.
//
// The window program does not link the engine. It loads it as a module (the engine with FFmpeg
// and SDL behind it) once its first paint is done, so the window shows without the dynamic
// loader mapping the ~190 libraries FFmpeg pulls in first. Programs that link the engine
// (quarnconvert, the tests, the benchmarks) hand its root over instead (media/LinkedEngine.h)
// and load nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace quarn {

class TAVProbe;
class TFFmpegVCL;
class TFFPlayer;

class Engine {
public:
    virtual ~Engine();

    // New objects, owned by the caller. Players and encoders live on the calling thread, which
    // must be the UI thread.
    virtual std::unique_ptr<TFFPlayer> createPlayer() = 0;
    virtual std::unique_ptr<TFFmpegVCL> createEncoder() = 0;
    virtual std::unique_ptr<TAVProbe> createProbe() = 0;

    // Empty when every FFmpeg library in use has the major version of the headers the engine
    // was built with; otherwise one line per mismatch ("libavcodec 60.3.100 in use, built for
    // 59"). Any thread.
    virtual QString libraryProblems() const = 0;

    // The players' process-wide library state, behind TFFPlayer's static functions. UI thread.
    virtual bool playerLibrariesLoaded() const = 0;
    virtual bool loadPlayerLibraries(const QString& folder) = 0;
    virtual QString playerLoadError() const = 0;
};

// The module's two entry points (extern "C", looked up by these names): the version of the
// contract above it was built for, and its root. A module of another version is not used.
constexpr int EngineInterfaceVersion = 2; // 2: TAVProbe::SampleFrames
inline constexpr char EngineVersionEntry[] = "quarn_engine_interface_version";
inline constexpr char EngineRootEntry[] = "quarn_engine_root";

// Starts loading the engine module on a pool thread, unless the engine is loaded, being loaded
// or was handed over. Returns at once.
void startLoadingEngine();
// Whether the engine is there or failed to load; never waits. Any thread.
bool engineLoadFinished();
// The engine. Waits while the module is being loaded, and loads it on the calling thread when
// nothing has started that yet. Throws FFmpegException with engineProblem()'s text when the
// module cannot be loaded. Any thread.
Engine& engine();
// Why the module could not be loaded (the module's path and the dynamic loader's words, which
// name the file that is missing or broken); empty while it loads, once it has loaded, or for a
// handed-over engine. Never waits. Any thread.
QString engineProblem();

// A program that links the engine hands its root over before anything asks for it.
void provideEngine(Engine& root);

// Where the module is looked for: lib/quarn/ beside the program's folder (also so in the build
// tree).
QString engineModulePath();
// Tests only: load this file instead, to see the program meet a missing or a broken module.
// Before the load starts.
void setEngineModulePath(const QString& path);

// The file names of the media libraries (FFmpeg's and SDL) and of the engine module that this
// process has mapped, in loading order. Any thread.
QStringList mappedMediaLibraries();

} // namespace quarn
