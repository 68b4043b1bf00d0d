// The engine's root: what media/Engine.h promises, made of the engine's own classes.
#include "media/EncoderEngine.h"
#include "media/LibraryVersions.h"
#include "media/LinkedEngine.h"
#include "media/PlayerEngine.h"
#include "media/ProbeEngine.h"

namespace quarn {

namespace {

// Each create call returns a new engine object owned by the caller. Library questions are passed
// on to PlayerEngine's static state and codecLibraryProblems.
class EngineRoot final : public Engine {
public:
    std::unique_ptr<TFFPlayer> createPlayer() override { return std::make_unique<PlayerEngine>(); }
    std::unique_ptr<TFFmpegVCL> createEncoder() override {
        return std::make_unique<EncoderEngine>();
    }
    std::unique_ptr<TAVProbe> createProbe() override { return std::make_unique<ProbeEngine>(); }
    QString libraryProblems() const override { return codecLibraryProblems(); }
    bool playerLibrariesLoaded() const override { return PlayerEngine::librariesLoaded(); }
    bool loadPlayerLibraries(const QString& folder) override {
        return PlayerEngine::loadLibraries(folder);
    }
    QString playerLoadError() const override { return PlayerEngine::lastLoadError(); }
};

} // namespace

// A function-local static, built on the first call. The module's root entry point and
// useLinkedEngine both hand out this one object.
Engine& linkedEngine() {
    static EngineRoot root;
    return root;
}

// For programs that link the engine. Registering the root this way means engine() never loads a
// module, so it must run before anything asks for the engine.
void useLinkedEngine() {
    provideEngine(linkedEngine());
}

} // namespace quarn
