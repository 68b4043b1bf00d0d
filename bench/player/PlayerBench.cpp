// bench_player: the preview player's three measurements, headless (Qt offscreen, SDL's dummy
// audio driver unless told otherwise).
//   bench_player open FILE [RUNS]     time from Open to the first picture painted in a
//                                     243x171 surface: with the player alone, and through the
//                                     preview panel's Play (its open handler reads the probe)
//   bench_player sync FILE SECONDS    frame time minus the audio clock when each picture is
//                                     shown: percentiles, and the mean of the first and the
//                                     last tenth (drift)
//   bench_player play FILE SECONDS    plays into a 243x171 surface for SECONDS (the script
//                                     measures its CPU time)
#include "media/LinkedEngine.h"
#include "media/TFFPlayer.h"
#include "ui/preview/PreviewPanel.h"
#include "ui/widgets/FrameSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace quarn;

namespace {

double percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5));
    return v[i];
}

void serve(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Serves events until the surface painted a new picture; milliseconds since t, or -1.
double waitPainted(TFrameSurface& surface, int before, const QElapsedTimer& t) {
    while (surface.paintedCount() == before) {
        if (t.elapsed() > 5000) {
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

int openLatency(const QString& file, int runs) {
    TFrameSurface surface;
    surface.resize(243, 171);
    surface.show();
    std::vector<double> alone, panelTimes, openCall, decoded;
    {
        const auto playerOwner = linkedEngine().createPlayer();
        TFFPlayer& player = *playerOwner;
        // The hook runs as soon as a frame is decoded: it splits decoding from showing.
        std::atomic<qint64> firstDecoded{-1};
        QElapsedTimer clock;
        clock.start();
        player.setOnHook([&](TFFPlayer*, THookEvent&) {
            qint64 none = -1;
            firstDecoded.compare_exchange_strong(none, clock.nsecsElapsed());
        });
        // First the plain runs, then as many with the timing hook on.
        for (int i = 0; i < 2 * runs; ++i) {
            const bool timed = i >= runs;
            const int before = surface.paintedCount();
            player.setHook(timed);
            firstDecoded = -1;
            const qint64 start = clock.nsecsElapsed();
            QElapsedTimer t;
            t.start();
            if (!player.Open(file, &surface, 0)) {
                std::fprintf(stderr, "cannot open %s\n", qPrintable(file));
                return 1;
            }
            openCall.push_back(double(t.nsecsElapsed()) / 1e6);
            const double painted = waitPainted(surface, before, t);
            if (timed) {
                decoded.push_back(double(firstDecoded.load() - start) / 1e6);
            } else {
                alone.push_back(painted);
            }
            player.Stop(true);
            serve(50);
        }
    }
    TPreviewPanel panel(IniFile(QStringLiteral("/nonexistent/bench.ini")));
    panel.show();
    TPreviewPanel::Host host;
    host.listIsEmpty = [] { return false; };
    host.pickFile = [file] { return file; };
    panel.setHost(host);
    for (int i = 0; i < runs; ++i) {
        const int before = panel.pan1()->paintedCount();
        QElapsedTimer t;
        t.start();
        panel.Play();
        panelTimes.push_back(waitPainted(*panel.pan1(), before, t));
        panel.Stop();
        serve(50);
    }
    std::printf("open -> first picture painted, %d runs each\n", runs);
    std::printf("  player alone:        median %.1f ms  (min %.1f, max %.1f)\n",
                percentile(alone, 50), percentile(alone, 0), percentile(alone, 100));
    std::printf("  of which Open itself: median %.1f ms; to the first frame decoded: median "
                "%.1f ms\n",
                percentile(openCall, 50), percentile(decoded, 50));
    std::printf("  preview panel Play:  median %.1f ms  (min %.1f, max %.1f)\n",
                percentile(panelTimes, 50), percentile(panelTimes, 0), percentile(panelTimes, 100));
    return 0;
}

// Records, for every picture, its time minus the master clock at that moment.
class OffsetSink : public FrameSink {
public:
    explicit OffsetSink(const TFFPlayer& player) : m_player(player) {}
    void present(const QImage&, int64_t pts) override {
        const int64_t clock = m_player.ClockPosition();
        if (clock == TFFPlayer::NoClock) {
            return;
        }
        std::lock_guard lock(m_mutex);
        offsets.push_back(double(pts - clock) / 1000.0);
    }
    void clear() override {}
    QSize surfaceSize() const override { return QSize(243, 171); }
    std::vector<double> take() {
        std::lock_guard lock(m_mutex);
        return offsets;
    }

private:
    const TFFPlayer& m_player;
    std::mutex m_mutex;
    std::vector<double> offsets;
};

int avOffset(const QString& file, int seconds) {
    const auto playerOwner = linkedEngine().createPlayer();
    TFFPlayer& player = *playerOwner;
    OffsetSink sink(player);
    if (!player.Open(file, &sink, 0)) {
        return 1;
    }
    serve(seconds * 1000);
    player.Stop(true);
    std::vector<double> v = sink.take();
    if (v.size() < 20) {
        std::fprintf(stderr, "too few pictures: %zu\n", v.size());
        return 1;
    }
    // The first pictures are shown before the sound starts; they are not part of playing.
    v.erase(v.begin(), v.begin() + 5);
    std::vector<double> magnitude;
    for (double d : v) {
        magnitude.push_back(std::abs(d));
    }
    const size_t tenth = v.size() / 10;
    auto mean = [](auto b, auto e) {
        double s = 0;
        for (auto i = b; i != e; ++i) {
            s += *i;
        }
        return s / double(std::max<ptrdiff_t>(1, e - b));
    };
    std::printf("audio/video offset over %d s, %zu pictures (frame time - audio clock)\n", seconds,
                v.size());
    std::printf("  |offset| median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
                percentile(magnitude, 50), percentile(magnitude, 95), percentile(magnitude, 100));
    std::printf(
        "  mean offset: first tenth %.1f ms, last tenth %.1f ms (drift %.1f ms)\n",
        mean(v.begin(), v.begin() + ptrdiff_t(tenth)), mean(v.end() - ptrdiff_t(tenth), v.end()),
        mean(v.end() - ptrdiff_t(tenth), v.end()) - mean(v.begin(), v.begin() + ptrdiff_t(tenth)));
    return 0;
}

int play(const QString& file, int seconds) {
    TFrameSurface surface;
    surface.resize(243, 171);
    surface.show();
    const auto playerOwner = linkedEngine().createPlayer();
    TFFPlayer& player = *playerOwner;
    if (!player.Open(file, &surface, 0)) {
        return 1;
    }
    serve(seconds * 1000);
    player.Stop(true);
    std::printf("painted %d pictures in %d s\n", surface.paintedCount(), seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) {
        qputenv("SDL_AUDIODRIVER", "dummy");
    }
    QApplication app(argc, argv);
    // The benchmark links the engine; the panel it measures takes the same one.
    useLinkedEngine();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_player open|sync|play FILE [N]\n");
        return 2;
    }
    if (!TFFPlayer::LoadLibraries(QString())) {
        std::fprintf(stderr, "%s\n", qPrintable(TFFPlayer::LastLoadError()));
        return 1;
    }
    const QString mode = args[1];
    const QString file = args[2];
    const int n = args.size() > 3 ? args[3].toInt() : 0;
    if (mode == QLatin1String("open")) {
        return openLatency(file, n > 0 ? n : 20);
    }
    if (mode == QLatin1String("sync")) {
        return avOffset(file, n > 0 ? n : 60);
    }
    if (mode == QLatin1String("play")) {
        return play(file, n > 0 ? n : 30);
    }
    std::fprintf(stderr, "unknown mode %s\n", qPrintable(mode));
    return 2;
}
