// The preview player on real files under SDL's dummy audio driver: what Open reports for each
// kind of file, rising positions and one end per file, exact and any-frame seeks on a file
// whose colour changes at a known time, events of a closed file, the hook, and playing on a
// machine without an audio device.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "PlayerHarness.h"
#include "TempDir.h"

#include "media/LinkedEngine.h"
#include "media/TFFPlayer.h"

#include <SDL2/SDL.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

using namespace quarn;
using namespace quarn::test;

namespace {

struct OpenCase {
    const char* name;
    QString file;
    bool opens;
    int width, height; // 0x0: no video
    double duration;   // seconds as OnFileOpen reports them
};

void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerOpenTable : public ::testing::TestWithParam<OpenCase> {};

TEST_P(PlayerOpenTable, OpensPlaysAndEndsOnce) {
    const OpenCase& c = GetParam();
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QStringLiteral("LibAV")));
    RecordingSink sink; // outlives the player, whose threads present to it
    auto player = linkedEngine().createPlayer();
    EventRecorder events(*player);
    const bool opened = player->Open(c.file, &sink, 0);
    ASSERT_EQ(opened, c.opens) << player->LastError().toStdString();
    if (!c.opens) {
        EXPECT_TRUE(events.opened.empty());
        EXPECT_FALSE(events.log.empty());
        EXPECT_FALSE(player->IsOpen());
        return;
    }
    // OnFileOpen arrived before Open returned.
    ASSERT_EQ(events.opened.size(), 1u);
    EXPECT_NEAR(double(events.opened[0].ADuration) / 1e6, c.duration, 0.06);
    EXPECT_EQ(events.opened[0].AFrameWidth, c.width);
    EXPECT_EQ(events.opened[0].AFrameHeight, c.height);
    const QImage frame = player->CurrentFrame();
    EXPECT_EQ(frame.size(),
              QSize(c.width, c.height).isEmpty() ? QSize(0, 0) : QSize(c.width, c.height));
    EXPECT_TRUE(frame.isNull() == (c.width == 0));

    // Positions rise from the start of the file (also when its timestamps do not start at 0).
    ASSERT_TRUE(waitUntil([&] { return events.positions.size() >= 4; }, 4000));
    EXPECT_LT(events.positions.front(), 300000);
    for (size_t i = 1; i < events.positions.size(); ++i) {
        EXPECT_GT(events.positions[i], events.positions[i - 1]);
    }
    if (c.width > 0) {
        ASSERT_TRUE(waitUntil([&] { return sink.count() > 0; }));
        EXPECT_EQ(sink.last().size(), sink.surfaceSize());
    }
    // The rest of the file: one end, and nothing after it.
    player->Seek(TFFPlayer::SeekExact, int64_t((c.duration - 0.4) * 1e6));
    ASSERT_TRUE(waitUntil([&] { return events.count(TPlayState::psEnd) > 0; }, 4000));
    serveEvents(300);
    EXPECT_EQ(events.count(TPlayState::psEnd), 1);
    EXPECT_EQ(events.count(TPlayState::psPlay), 1);
    player.reset();
    EXPECT_EQ(events.count(TPlayState::psEnd), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, PlayerOpenTable,
    ::testing::Values(OpenCase{"VideoAndAudio", fixtures::h264AacMp4(), true, 320, 240, 3.0},
                      OpenCase{"VideoOnly", fixtures::videoOnly(), true, 320, 240, 3.0},
                      OpenCase{"AudioOnly", fixtures::audioOnlyMp3(), true, 0, 0, 3.03},
                      OpenCase{"OddSize", fixtures::odd321x241(), true, 321, 241, 3.025},
                      OpenCase{"StartsAt10s", fixtures::startAt10s(), true, 160, 120, 2.01},
                      OpenCase{"Truncated", fixtures::truncatedMp4(), true, 320, 240, 3.0},
                      OpenCase{"NotMedia", fixtures::randomBytes(), false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// An AVI with AC-3 sound whose middle sound frames are damaged (as in camcorder and trailer
// files): the player goes on past them to the end of the file, and ends once, there.
TEST(Player, DamagedSoundFramesAreSkippedNotTakenForTheEnd) {
    TempDir dir;
    const QString clean = dir.file("clean.avi");
    ASSERT_TRUE(ffmpegTool({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=24", "-f", "lavfi",
                            "-i", "sine=frequency=440:sample_rate=48000", "-t", "3", "-c:v",
                            "mpeg4", "-c:a", "ac3", "-ac", "2", clean})
                    .isEmpty());
    QFile in(clean);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // Five sound frames from 40 % of the file on lose their bodies.
    int damaged = 0;
    for (qsizetype at = bytes.size() * 4 / 10; damaged < 5; ++damaged) {
        at = bytes.indexOf(QByteArray("\x0b\x77", 2), at);
        ASSERT_GT(at, 0);
        bytes.replace(at + 10, 190, QByteArray(190, '\0'));
        at += 2000;
    }
    const QString file = dir.file("damaged.avi");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();

    ASSERT_TRUE(TFFPlayer::LoadLibraries(QStringLiteral("LibAV")));
    RecordingSink sink;
    auto player = linkedEngine().createPlayer();
    EventRecorder events(*player);
    ASSERT_TRUE(player->Open(file, &sink, 0)) << player->LastError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return events.count(TPlayState::psEnd) > 0; }, 8000));
    ASSERT_FALSE(events.positions.empty());
    EXPECT_GT(events.positions.back(), 2700000);
    serveEvents(300);
    EXPECT_EQ(events.count(TPlayState::psEnd), 1);
}

bool isRed(QRgb c) {
    return qRed(c) > 150 && qBlue(c) < 100;
}
bool isBlue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 100;
}
QRgb centre(const QImage& image) {
    return image.pixel(image.width() / 2, image.height() / 2);
}

// Waits until the sink got a picture after `before` pictures; returns its time.
int64_t nextPicture(RecordingSink& sink, size_t before) {
    if (!waitUntil([&] { return sink.count() > before; }, 4000)) {
        return -1;
    }
    return sink.times().back();
}

TEST(Player, ExactSeekShowsTheFrameAtTheTarget) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    RecordingSink sink;
    auto player = linkedEngine().createPlayer();
    ASSERT_TRUE(player->Open(fixtures::redBlueAt1200ms(), &sink, 0));
    ASSERT_TRUE(waitUntil([&] { return sink.count() > 0; }));
    player->Pause();
    struct Case {
        int64_t target;
        bool blue;
    };
    // 25 fps: the frame at 1.16 s lasts until 1.2 s, the first blue one starts at 1.2 s.
    for (const Case& c : {Case{400000, false}, Case{1160000, false}, Case{1200000, true},
                          Case{1000000, false}, Case{1610000, true}}) {
        SCOPED_TRACE(c.target);
        const size_t before = sink.count();
        player->Seek(TFFPlayer::SeekExact, c.target);
        const int64_t pts = nextPicture(sink, before);
        ASSERT_GE(pts, 0);
        EXPECT_LE(pts, c.target);
        EXPECT_GT(pts + 40000, c.target);
        serveEvents(30);
        EXPECT_EQ(player->CurrentPosition(), pts);
        const QImage frame = player->CurrentFrame();
        ASSERT_EQ(frame.size(), QSize(160, 120));
        EXPECT_EQ(isBlue(centre(frame)), c.blue);
        EXPECT_EQ(isRed(centre(frame)), !c.blue);
        EXPECT_EQ(isBlue(centre(sink.last())), c.blue);
    }
    // Any-frame seek to 0 rewinds to the first frame, and the player stays paused.
    const size_t before = sink.count();
    player->Seek(TFFPlayer::SeekAnyFrame, 0);
    EXPECT_EQ(nextPicture(sink, before), 0);
    EXPECT_TRUE(isRed(centre(player->CurrentFrame())));
    serveEvents(200);
    EXPECT_EQ(sink.count(), before + 1);
    EXPECT_TRUE(player->IsPaused());
}

TEST(Player, OpeningAnotherFileDropsTheEventsOfTheFirst) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    RecordingSink sink; // outlives the player, whose threads present to it
    auto player = linkedEngine().createPlayer();
    EventRecorder events(*player);
    ASSERT_TRUE(player->Open(fixtures::redBlueAt1200ms(), &sink, 0));
    player->Seek(TFFPlayer::SeekExact, 1950000);
    // The first file reaches its end while the UI thread does not serve events.
    QThread::msleep(400);
    events.clear();
    ASSERT_TRUE(player->Open(fixtures::odd321x241(), &sink, 0));
    serveEvents(400);
    EXPECT_EQ(events.count(TPlayState::psEnd), 0);
    ASSERT_EQ(events.states.size(), 1u);
    EXPECT_EQ(events.states[0], TPlayState::psPlay);
    EXPECT_EQ(player->CurrentFrame().size(), QSize(321, 241));
    ASSERT_FALSE(events.positions.empty());
    EXPECT_LT(events.positions.front(), 400000);
}

TEST(Player, PauseResumeAndStopReportTheirStates) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    RecordingSink sink; // outlives the player, whose threads present to it
    auto player = linkedEngine().createPlayer();
    EventRecorder events(*player);
    ASSERT_TRUE(player->Open(fixtures::h264AacMp4(), &sink, 0));
    ASSERT_TRUE(waitUntil([&] { return events.positions.size() >= 2; }));
    player->Pause();
    player->Pause(); // no effect when paused
    serveEvents(100);
    const int64_t paused = player->CurrentPosition();
    serveEvents(300);
    EXPECT_EQ(player->CurrentPosition(), paused);
    player->Resume();
    player->Resume();
    ASSERT_TRUE(waitUntil([&] { return player->CurrentPosition() > paused + 100000; }));
    player->Stop(true);
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(sink.clears(), 1);
    EXPECT_LT(player->CurrentPosition(), 0);
    EXPECT_TRUE(player->CurrentFrame().isNull());
    const std::vector<TPlayState> expected{TPlayState::psPlay, TPlayState::psPause,
                                           TPlayState::psResume, TPlayState::psStop};
    EXPECT_EQ(events.states, expected);
    player->Stop(true); // nothing open: nothing happens
    player->Seek(TFFPlayer::SeekExact, 1000000);
    player->Pause();
    EXPECT_EQ(events.states, expected);
}

TEST(Player, HookPaintsWhatIsShown) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    RecordingSink sink(QSize(160, 120));
    auto player = linkedEngine().createPlayer();
    std::atomic<int> calls{0};
    std::atomic<bool> sourceSize{true};
    player->setOnHook([&](TFFPlayer* sender, THookEvent& e) {
        EXPECT_EQ(sender, player.get());
        if (e.ABitmap->size() != QSize(320, 240) || e.ABitmap->format() != QImage::Format_RGB888) {
            sourceSize = false;
        }
        e.ABitmap->fill(Qt::green);
        ++calls;
    });
    player->setHook(true);
    ASSERT_TRUE(player->Open(fixtures::h264AacMp4(), &sink, 0));
    ASSERT_TRUE(waitUntil([&] { return sink.count() >= 3; }));
    EXPECT_TRUE(sourceSize);
    EXPECT_GE(calls.load(), 3);
    EXPECT_EQ(centre(sink.last()), qRgb(0, 255, 0));
    EXPECT_EQ(centre(player->CurrentFrame()), qRgb(0, 255, 0));
    player->setHook(false);
    const size_t shown = sink.count();
    ASSERT_TRUE(waitUntil([&] { return sink.count() > shown + 2; }));
    EXPECT_NE(centre(sink.last()), qRgb(0, 255, 0));
    player->Stop(true);
    const int after = calls.load();
    serveEvents(100);
    EXPECT_EQ(calls.load(), after);
}

// A clip stored on its side with a display matrix (as phones record) is shown upright from its
// first frame, as the ffmpeg tool shows it, and the hook gets the upright picture too.
TEST(Player, FirstFrameOfATurnedClipIsUpright) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    test::TempDir dir;
    const QString stored = dir.file("stored.mp4"), turned = dir.file("turned.mp4");
    ASSERT_EQ(test::ffmpegTool({"-f", "lavfi", "-i",
                                "color=black:s=320x240:r=25:d=1,"
                                "drawbox=x=60:y=40:w=96:h=96:c=white:t=fill,"
                                "drawbox=x=8:y=8:w=40:h=20:c=red:t=fill",
                                "-c:v", "libx264", "-pix_fmt", "yuv420p", stored}),
              QString());
    ASSERT_EQ(
        test::ffmpegTool({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}),
        QString());
    RecordingSink sink(QSize(120, 160)); // outlives the player, whose threads present to it
    auto player = linkedEngine().createPlayer();
    std::atomic<bool> uprightHook{true};
    player->setOnHook([&](TFFPlayer*, THookEvent& e) {
        if (e.ABitmap->size() != QSize(240, 320)) {
            uprightHook = false;
        }
    });
    player->setHook(true);
    EventRecorder events(*player);
    ASSERT_TRUE(player->Open(turned, &sink, 0));
    ASSERT_EQ(events.opened.size(), 1u);
    EXPECT_EQ(events.opened[0].AFrameWidth, 240);
    EXPECT_EQ(events.opened[0].AFrameHeight, 320);
    EXPECT_EQ(events.opened[0].AShownWidth, 240);
    EXPECT_EQ(events.opened[0].AShownHeight, 320);
    player->Pause();
    ASSERT_TRUE(waitUntil([&] { return sink.count() >= 1; }));
    const QImage first = sink.last();
    const QImage expected = test::decodeFrame(turned, 0, QStringLiteral("scale=120:160"));
    ASSERT_EQ(first.size(), expected.size());
    EXPECT_LT(test::meanDifference(first, expected), 8.0);
    EXPECT_EQ(player->CurrentFrame().size(), QSize(240, 320));
    EXPECT_TRUE(uprightHook);
    player->Stop(true);
}

// A paused player shows a change of what its hook paints when asked to redraw, on the frame it
// rests on, without playing on.
TEST(Player, RedrawRunsTheHookAgainOnTheFrameShown) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    RecordingSink sink(QSize(160, 120));
    auto player = linkedEngine().createPlayer();
    std::atomic<QRgb> paint{qRgb(0, 255, 0)};
    player->setOnHook([&](TFFPlayer*, THookEvent& e) {
        // The frame's own colour stays in the left half, to see which frame it is.
        QPainter p(e.ABitmap);
        p.fillRect(QRect(e.ABitmap->width() / 2, 0, e.ABitmap->width() / 2, e.ABitmap->height()),
                   QColor(paint.load()));
    });
    player->setHook(true);
    ASSERT_TRUE(player->Open(fixtures::redBlueAt1200ms(), &sink, 0));
    ASSERT_TRUE(waitUntil([&] { return sink.count() > 0; }));
    player->Pause();
    serveEvents(50);
    const QImage before = player->CurrentFrame();
    const int64_t position = player->CurrentPosition();
    ASSERT_TRUE(isRed(before.pixel(10, 60)));

    for (const QRgb colour : {qRgb(0, 0, 255), qRgb(255, 255, 0)}) {
        paint = colour;
        const size_t shown = sink.count();
        player->Redraw();
        ASSERT_EQ(sink.count(), shown + 1);
        const QImage after = player->CurrentFrame();
        EXPECT_EQ(after.pixel(150, 60), colour);
        EXPECT_EQ(after.pixel(10, 60), before.pixel(10, 60)); // the same frame
        EXPECT_EQ(sink.last().pixel(150, 60), colour);
        EXPECT_EQ(sink.times().back(), position);
        EXPECT_EQ(player->CurrentPosition(), position);
    }
    serveEvents(100);
    EXPECT_TRUE(player->IsPaused());
    EXPECT_EQ(player->CurrentFrame().pixel(150, 60), qRgb(255, 255, 0));
    player->Stop(true);
    player->Redraw(); // nothing open: nothing happens
}

TEST(Player, PlaysWithoutSinkIntoTheHook) {
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    auto player = linkedEngine().createPlayer();
    std::atomic<int> calls{0};
    player->setOnHook([&](TFFPlayer*, THookEvent&) { ++calls; });
    player->setHook(true);
    ASSERT_TRUE(player->Open(fixtures::videoOnly(), nullptr, 0));
    ASSERT_TRUE(waitUntil([&] { return calls.load() >= 5; }));
    EXPECT_EQ(player->CurrentFrame().size(), QSize(320, 240));
}

// Plays with SDL's disk driver writing into `rawFile`; restores the dummy driver afterwards.
class AudioDriver {
public:
    AudioDriver(const char* driver, const QString& rawFile) {
        EXPECT_TRUE(TFFPlayer::LoadLibraries(QString()));
        qputenv("SDL_DISKAUDIOFILE", rawFile.toUtf8());
        SDL_AudioQuit();
        m_ok = SDL_AudioInit(driver) == 0;
    }
    ~AudioDriver() {
        SDL_AudioQuit();
        SDL_AudioInit(nullptr);
    }
    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
};

TEST(Player, WithoutAudioDeviceVideoPlaysSilentlyAndTheLogSaysWhy) {
    AudioDriver driver("disk", QStringLiteral("/nonexistent-folder/quarn/out.raw"));
    ASSERT_TRUE(driver.ok());
    RecordingSink sink; // outlives the player, whose threads present to it
    auto player = linkedEngine().createPlayer();
    EventRecorder events(*player);
    ASSERT_TRUE(player->Open(fixtures::h264AacMp4(), &sink, 0));
    EXPECT_FALSE(player->HasAudioOutput());
    ASSERT_EQ(events.log.size(), 1u);
    EXPECT_TRUE(events.log[0].contains(QStringLiteral("without sound")))
        << events.log[0].toStdString();
    // (A slow build drops the frames that come too late for the clock: it takes longer.)
    EXPECT_TRUE(waitUntil([&] { return sink.count() > 5u; }, 5000)) << sink.count();
    // Sound alone still runs on the external clock to its end.
    events.clear();
    ASSERT_TRUE(player->Open(fixtures::audioOnlyMp3(), &sink, 0));
    ASSERT_TRUE(waitUntil([&] { return player->CurrentPosition() > 300000; }, 3000));
    player->Seek(TFFPlayer::SeekExact, 2800000);
    EXPECT_TRUE(waitUntil([&] { return events.count(TPlayState::psEnd) == 1; }, 3000));
}

// Peak of 16-bit samples: of what SDL's disk driver wrote, or of a PCM WAV file's data.
int peakOf(const QString& file, qint64* samples = nullptr) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    QByteArray data = f.readAll();
    if (data.startsWith("RIFF")) {
        data = data.mid(data.indexOf("data") + 8);
    }
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    int peak = 0;
    for (qsizetype i = 0; i < data.size() / 2; ++i) {
        peak = std::max(peak, std::abs(int(s[i])));
    }
    if (samples) {
        *samples = data.size() / 2;
    }
    return peak;
}

TEST(Player, VolumeAndMuteReachTheSamples) {
    const QString dir = QDir::temp().filePath(QStringLiteral("quarn-player-disk-%1").arg(getpid()));
    QDir().mkpath(dir);
    const int source = peakOf(fixtures::quietToneWav());
    ASSERT_GT(source, 500);
    struct Case {
        int volume;
        bool mute;
        int peak;
    };
    for (const Case& c :
         {Case{128, false, source}, Case{64, false, source / 2}, Case{128, true, 0}}) {
        const QString raw =
            QDir(dir).filePath(QStringLiteral("v%1m%2.raw").arg(c.volume).arg(c.mute));
        {
            AudioDriver driver("disk", raw);
            ASSERT_TRUE(driver.ok());
            auto player = linkedEngine().createPlayer();
            player->setAudioVolume(c.volume);
            player->setMute(c.mute);
            ASSERT_TRUE(player->Open(fixtures::quietToneWav(), nullptr, 0));
            ASSERT_TRUE(player->HasAudioOutput());
            ASSERT_TRUE(waitUntil([&] { return player->CurrentPosition() > 400000; }, 3000));
            player->Stop(true);
        }
        qint64 samples = 0;
        const int peak = peakOf(raw, &samples);
        EXPECT_GT(samples, 10000);
        EXPECT_NEAR(peak, c.peak, 2) << "volume " << c.volume << " mute " << c.mute;
    }
    QDir(dir).removeRecursively();
}

} // namespace

namespace {

// Sign changes per sample of what SDL's disk driver wrote: for one tone in a fixed format,
// proportional to its pitch.
double crossingsPerSample(const QString& raw) {
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray data = f.readAll();
    const auto* s = reinterpret_cast<const int16_t*>(data.constData());
    const qsizetype n = data.size() / 2;
    // Silence the device played while the player had nothing ready (a slow machine, a
    // sanitizer build) is left out: only the tone's own samples count.
    int crossings = 0;
    qsizetype heard = 0;
    for (qsizetype i = 1; i < n; ++i) {
        if (s[i] != 0) {
            ++heard;
            crossings += (s[i - 1] < 0) != (s[i] < 0);
        }
    }
    return heard > 1000 ? double(crossings) / double(heard) : -1;
}

} // namespace

// A film with two sound tracks (the second flagged default) plays the default one, and a switch
// while playing or paused goes on from the picture shown with the other tone, quietly.
TEST(Player, SwitchesSoundTracksWhilePlaying) {
    const QString dir =
        QDir::temp().filePath(QStringLiteral("quarn-player-tracks-%1").arg(getpid()));
    QDir().mkpath(dir);
    const QString film = QDir(dir).filePath(QStringLiteral("two-tracks.mkv"));
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("ffmpeg"),
                  QStringLiteral("-nostdin -v error -y -f lavfi -i testsrc=s=160x120:r=25:d=6 "
                                 "-f lavfi -i sine=f=1320:d=6 -f lavfi -i sine=f=440:d=6 -map 0 "
                                 "-map 1 -map 2 -c:v mpeg4 -c:a pcm_s16le -disposition:a:0 0 "
                                 "-disposition:a:1 default")
                          .split(QLatin1Char(' '))
                      << film),
              0);
    const QString raw = QDir(dir).filePath(QStringLiteral("out.raw"));
    AudioDriver driver("disk", raw);
    ASSERT_TRUE(driver.ok());
    RecordingSink sink;
    auto player = linkedEngine().createPlayer();
    EventRecorder events(*player);
    ASSERT_TRUE(player->Open(film, &sink, 0));
    ASSERT_TRUE(player->HasAudioOutput());
    EXPECT_EQ(player->AudioTrack(), 2);
    ASSERT_EQ(player->AudioTracks().size(), 2);
    EXPECT_TRUE(player->AudioTracks()[1].IsDefault);
    ASSERT_TRUE(waitUntil([&] { return player->CurrentPosition() > 800000; }, 4000));
    const double low = crossingsPerSample(raw);

    // Each reopening of the device starts the disk file anew.
    const int64_t before = player->CurrentPosition();
    events.clear();
    ASSERT_TRUE(player->SetAudioTrack(1));
    EXPECT_EQ(player->AudioTrack(), 1);
    ASSERT_TRUE(waitUntil([&] { return player->CurrentPosition() > before + 600000; }, 4000));
    ASSERT_FALSE(events.positions.empty());
    EXPECT_GE(*std::min_element(events.positions.begin(), events.positions.end()), before - 100000);
    const double high = crossingsPerSample(raw);
    EXPECT_NEAR(high / low, 3.0, 0.4) << low << " " << high;

    player->Pause();
    serveEvents(100);
    const int64_t paused = player->CurrentPosition();
    ASSERT_TRUE(player->SetAudioTrack(2));
    serveEvents(400);
    EXPECT_TRUE(player->IsPaused());
    EXPECT_NEAR(double(player->CurrentPosition()), double(paused), 50000.0);
    EXPECT_EQ(player->AudioTrack(), 2);
    EXPECT_FALSE(player->SetAudioTrack(3));
    EXPECT_TRUE(events.opened.empty());
    EXPECT_EQ(events.count(TPlayState::psStop), 0);
    EXPECT_EQ(events.count(TPlayState::psPlay), 0);
    player->Stop(true);
    QDir(dir).removeRecursively();
}
