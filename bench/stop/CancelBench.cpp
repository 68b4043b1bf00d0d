// bench_cancel: the progress window's Cancel, headless (Qt offscreen), on the real main window
// converting a real file with the H.264 profile (x264's default preset) at the source's size.
//   bench_cancel FILE [RUNS] [SECONDS]
// Each run starts the conversion, presses Cancel SECONDS (default 1.5) after the progress
// window showed, and prints: how long the click held the UI thread, the longest gap between
// two turns of the UI thread's event loop from the click to the batch end (what a user would
// feel as a frozen window), and the time from the click to the row's "Stopped".
#include "conversion/BatchService.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/LinkedEngine.h"
#include "media/TFFmpegVCL.h"
#include "ui/app/WinMain.h"
#include "ui/conversion/MediaList.h"
#include "ui/conversion/WinProgress.h"
#include "ui/widgets/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quarn;

namespace {

// Nothing may wait for a person: every box is answered at once.
class Unattended : public Dialogs {
public:
    void message(QWidget*, const QString& caption, const QString& text, MessageIcon) override {
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(caption), qPrintable(text));
    }
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    QStringList openFiles(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    void beep() override {}
};

struct Run {
    double clickMs = -1, longestGapMs = -1, stoppedMs = -1;
    QString row;
};

Run runOnce(const QString& file, int cancelAfterMs) {
    QTemporaryDir dir;
    const QString data = QCoreApplication::applicationDirPath();
    for (const char* name : {"quarnmkvformat.ini", "quarnmkvconverter.ini"}) {
        QFile::copy(data + "/" + name, dir.filePath(name));
        QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
    }
    {
        IniFile ini(dir.filePath("quarnmkvconverter.ini"));
        QDir().mkpath(dir.filePath("out"));
        ini.writeString(settings::Section, settings::OutPutDir, dir.filePath("out"));
        ini.writeInteger(settings::Section, settings::FormatCode, 103);
        ini.writeString("formatInfo103", "paraVideoSize", "1920x1080");
    }
    TfrmMain window(dir.path());
    window.openFolder = [](const QString&) {};
    window.shutDown = [] {};
    window.show();
    window.addFiles({file});

    Run run;
    QElapsedTimer clock;
    qint64 lastTurn = -1;
    QTimer turns; // one turn of the event loop per shot: gaps show how long it was held
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTurn >= 0) {
            run.longestGapMs = std::max(run.longestGapMs, double(now - lastTurn) / 1e6);
        }
        lastTurn = now;
    });
    QObject::connect(window.batch(), &BatchService::rowEnded, [&] {
        if (clock.isValid()) {
            run.stoppedMs = double(clock.nsecsElapsed()) / 1e6;
        }
    });
    QTimer cancel;
    cancel.setSingleShot(true);
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        TfrmProgress* progress = window.progressWindow();
        if (!progress || !progress->isVisible()) {
            return;
        }
        clock.start();
        QTest::mouseClick(progress->btnCancel(), Qt::LeftButton);
        run.clickMs = double(clock.nsecsElapsed()) / 1e6;
        lastTurn = clock.nsecsElapsed();
        turns.start();
    });
    QTimer::singleShot(0, [&] {
        // The progress window is up once Start has planned the batch.
        cancel.start(cancelAfterMs);
    });
    window.Start();
    turns.stop();
    run.row = window.lvFiles()->model()->row(0).progress;
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The benchmark links the engine: the window takes it at once instead of loading the module.
    useLinkedEngine();
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cancel FILE [RUNS] [SECONDS]\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const int after = argc > 3 ? int(atof(argv[3]) * 1000) : 1500;
    Unattended unattended;
    setDialogs(&unattended);
    std::vector<double> clicks, gaps, stops;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(file, after);
        std::printf("run %d: click %.1f ms, longest UI stall %.1f ms, row \"%s\" %.0f ms after "
                    "the click\n",
                    i + 1, r.clickMs, r.longestGapMs, qPrintable(r.row), r.stoppedMs);
        std::fflush(stdout);
        clicks.push_back(r.clickMs);
        gaps.push_back(r.longestGapMs);
        stops.push_back(r.stoppedMs);
    }
    std::printf("cancel medians: click %.1f ms, longest UI stall %.1f ms, \"Stopped\" after "
                "%.0f ms (max %.1f / %.1f / %.0f)\n",
                median(clicks), median(gaps), median(stops),
                *std::max_element(clicks.begin(), clicks.end()),
                *std::max_element(gaps.begin(), gaps.end()),
                *std::max_element(stops.begin(), stops.end()));
    setDialogs(nullptr);
    return 0;
}
