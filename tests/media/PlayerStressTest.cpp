// A few hundred random Open, Pause, Resume, Seek, Stop and destroy calls on real files with a
// hook that counts: nothing deadlocks, and no hook call and no picture arrives after Stop (or
// the destructor) returned. Meant for the ThreadSanitizer build as much as for the others.
#include "Fixtures.h"
#include "PlayerHarness.h"

#include "media/LinkedEngine.h"
#include "media/TFFPlayer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>

using namespace quarn;
using namespace quarn::test;

namespace {

// Counts pictures and refuses any that arrive while the player is known to be stopped.
class GuardedSink : public FrameSink {
public:
    void present(const QImage&, int64_t) override {
        ++pictures;
        if (closed.load()) {
            ++late;
        }
    }
    void clear() override {}
    QSize surfaceSize() const override { return QSize(64, 48); }
    std::atomic<int> pictures{0};
    std::atomic<int> late{0};
    std::atomic<bool> closed{true};
};

TEST(PlayerStress, RandomControlCallsNeverDeadlockOrCallBackAfterStop) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    const QStringList files{fixtures::h264AacMp4(),      fixtures::videoOnly(),
                            fixtures::audioOnlyMp3(),    fixtures::odd321x241(),
                            fixtures::redBlueAt1200ms(), fixtures::truncatedMp4(),
                            fixtures::randomBytes()};
    std::mt19937 random(7);
    auto pick = [&random](int n) { return int(random() % unsigned(n)); };

    // Heap objects: see kHeapNote in ControlTest.cpp.
    auto sink = std::make_unique<GuardedSink>();
    std::atomic<int> hooks{0};
    std::atomic<int> lateHooks{0};
    std::unique_ptr<TFFPlayer> player;
    auto makePlayer = [&] {
        player = linkedEngine().createPlayer();
        player->setOnHook([&](TFFPlayer*, THookEvent& e) {
            ++hooks;
            if (sink->closed.load()) {
                ++lateHooks;
            }
            e.ABitmap->setPixel(0, 0, qRgb(255, 255, 255));
        });
        player->setHook(true);
    };
    makePlayer();
    int opened = 0;
    for (int i = 0; i < 300; ++i) {
        switch (pick(9)) {
        case 0:
        case 1:
        case 2:
            sink->closed = false;
            opened += player->Open(files[pick(int(files.size()))], sink.get(), 0) ? 1 : 0;
            break;
        case 3:
            player->Pause();
            break;
        case 4:
            player->Resume();
            break;
        case 5:
        case 6:
            player->Seek(pick(2) ? TFFPlayer::SeekExact : TFFPlayer::SeekAnyFrame,
                         int64_t(pick(3200)) * 1000);
            break;
        case 7:
            player->Stop(pick(2) == 0);
            sink->closed = true;
            break;
        case 8:
            player.reset();
            sink->closed = true;
            makePlayer();
            break;
        }
        serveEvents(pick(15));
        player->setHook(pick(10) != 0);
    }
    player.reset();
    sink->closed = true;
    EXPECT_GT(opened, 50);
    EXPECT_GT(hooks.load(), 0);
    EXPECT_GT(sink->pictures.load(), 0);
    EXPECT_EQ(lateHooks.load(), 0);
    EXPECT_EQ(sink->late.load(), 0);
}

} // namespace
