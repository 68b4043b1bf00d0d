// The conversion's frame hook end to end: real conversions through TFFmpegVCL with the handler
// bound the way the main window binds it (a lookup from task index through the task table to
// the row's job), checked by decoding the outputs with the ffmpeg tool.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "PlayerHarness.h"
#include "TempDir.h"

#include "effects/ConversionHook.h"
#include "effects/FrameEffects.h"
#include "effects/JobEdits.h"
#include "media/LinkedEngine.h"
#include "media/TFFPlayer.h"
#include "media/TFFmpegVCL.h"

#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quarn {
namespace {

// One row of the media list: its job and what its task converts.
struct Row {
    JobEdits job;
    QString output;
};

struct BatchEnd {
    std::vector<TTerminateInfo> tasks; // by task index
    QStringList log;
};

// Near-lossless MPEG-4 at the source size, no sound unless asked for.
TOutputOptions outputOptions(const QString& file, bool withSound = false) {
    TOutputOptions out;
    out.FileName = file;
    out.vcodec = "mpeg4";
    out.vb = 20000000;
    out.an = !withSound;
    return out;
}

TInputOptions sourceOptions(const QString& file) {
    TInputOptions in;
    in.FileName = file;
    return in;
}

// Adds one task per entry of taskItems (the row it converts), switches each task's hook on
// exactly when its job has an edit, runs the batch and returns the task ends and the log.
// `beforeStart` runs after the tasks are set up, before the batch starts.
BatchEnd runBatch(TFFmpegVCL& vcl, const QString& source, const std::vector<Row>& rows,
                  const QList<int>& taskItems, bool withSound = false,
                  const std::function<void()>& beforeStart = {}) {
    BatchEnd end;
    end.tasks.resize(size_t(taskItems.size()));
    for (int row : taskItems) {
        const int task = vcl.AddTask(sourceOptions(source));
        EXPECT_GE(task, 0);
        TOutputOptions out = outputOptions(rows[size_t(row)].output, withSound);
        out.CustomHook = hasEdits(rows[size_t(row)].job);
        EXPECT_TRUE(vcl.SetOutputFile(task, out)) << vcl.TaskError(task).toStdString();
    }
    if (beforeStart) {
        beforeStart();
    }
    QEventLoop loop;
    QObject::connect(&vcl, &TFFmpegVCL::OnLog, &loop,
                     [&](const QString& line) { end.log << line; });
    QObject::connect(&vcl, &TFFmpegVCL::OnTerminate, &loop, [&](const TTerminateInfo& info) {
        if (info.TaskIndex < 0) {
            loop.quit();
        } else if (size_t(info.TaskIndex) < end.tasks.size()) {
            end.tasks[size_t(info.TaskIndex)] = info;
        }
    });
    QTimer::singleShot(120000, &loop, [&] {
        ADD_FAILURE() << "the batch did not end";
        vcl.StopAll(false);
    });
    vcl.StartTask(1);
    loop.exec();
    vcl.ClearTasks();
    return end;
}

// The converted file the same way, by an encoder that has no hook handler at all.
void convertWithoutHook(const QString& source, const QString& output, bool withSound) {
    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    const std::vector<Row> rows{{JobEdits{}, output}};
    const BatchEnd end = runBatch(vcl, source, rows, {0}, withSound);
    ASSERT_TRUE(end.tasks[0].Finished) << end.tasks[0].ErrorText.toStdString();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int videoFrames(const QString& file) {
    const test::ProbedFile probed = test::ffprobe(file);
    const test::ProbedStream* v = probed.first("video");
    return v ? v->packets : -1;
}

// How a converted picture relates to the edited and the unedited source picture, all RGB888 of
// one size. Over every channel: the mean distance to the edited one. Over the channels the edit
// moves by at least kMoved levels: the mean distance to each, which tells an edited output
// (near the edited picture, far from the unedited one) from an unedited one at a glance.
struct Agreement {
    double error = 0;      // mean |got - edited|, all channels
    double toEdited = 0;   // mean |got - edited| where the edit moved the level
    double toUnedited = 0; // mean |got - unedited| there
    double movedShare = 0; // share of channels the edit moved
};

constexpr int kMoved = 24;

Agreement compare(const QImage& got, const QImage& edited, const QImage& unedited) {
    Agreement a;
    double all = 0, toEdited = 0, toUnedited = 0;
    int64_t moved = 0;
    for (int y = 0; y < got.height(); ++y) {
        const uchar* g = got.constScanLine(y);
        const uchar* e = edited.constScanLine(y);
        const uchar* u = unedited.constScanLine(y);
        for (int x = 0; x < 3 * got.width(); ++x) {
            all += std::abs(int(g[x]) - int(e[x]));
            if (std::abs(int(e[x]) - int(u[x])) >= kMoved) {
                ++moved;
                toEdited += std::abs(int(g[x]) - int(e[x]));
                toUnedited += std::abs(int(g[x]) - int(u[x]));
            }
        }
    }
    const double channels = 3.0 * got.width() * got.height();
    a.error = all / channels;
    a.movedShare = double(moved) / channels;
    if (moved > 0) {
        a.toEdited = toEdited / double(moved);
        a.toUnedited = toUnedited / double(moved);
    }
    return a;
}

QImage withExposure(QImage picture, int exposure) {
    picture = picture.convertToFormat(QImage::Format_RGB888);
    const FramePicture view{picture.bits(), picture.width(), picture.height(),
                            int(picture.bytesPerLine())};
    ApplyExposure(view, float(exposure));
    return picture;
}

// The lookup the main window binds: task index → row through the task table → the row's job.
// It also counts the calls per task (on the worker thread).
struct Binding {
    const std::vector<Row>& rows;
    const QList<int>& taskItems;
    std::array<std::atomic<int>, 4> calls{};

    TCustomHookEvent handler() {
        return CCAVCCustomHook([this](int task) -> const JobEdits* {
            if (task < 0 || task >= taskItems.size()) {
                return nullptr;
            }
            calls[size_t(task) % calls.size()]++;
            return &rows[size_t(taskItems[task])].job;
        });
    }
};

TEST(ConversionHook, ExposureOnlyJobsChangeEveryFrameAsApplyExposureSays) {
    test::TempDir dir;
    const QString source = fixtures::h264AacMp4();
    std::vector<Row> rows(2);
    rows[0].job.Exposure = 100;
    rows[0].output = dir.file("row0.mp4");
    rows[1].job.Exposure = -100;
    rows[1].output = dir.file("row1.mp4");
    // The task order differs from the row order, so a handler that mixed up task and row
    // would give the rows each other's edits.
    const QList<int> taskItems = {1, 0};

    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    Binding binding{rows, taskItems};
    vcl.setOnCustomHook(binding.handler());
    const BatchEnd end = runBatch(vcl, source, rows, taskItems);
    vcl.setOnCustomHook({});

    for (int task = 0; task < 2; ++task) {
        const Row& row = rows[size_t(taskItems[task])];
        SCOPED_TRACE("exposure " + std::to_string(row.job.Exposure));
        ASSERT_TRUE(end.tasks[size_t(task)].Finished)
            << end.tasks[size_t(task)].ErrorText.toStdString();
        EXPECT_EQ(binding.calls[size_t(task)], videoFrames(row.output)); // every frame, once

        for (double seconds : {0.0, 1.0, 2.9}) {
            const QImage got = test::decodeFrame(row.output, seconds);
            const QImage decoded = test::decodeFrame(source, seconds);
            ASSERT_EQ(got.size(), decoded.size());
            const Agreement a = compare(got, withExposure(decoded, row.job.Exposure), decoded);
            // The RGB round trip (4:2:0 chroma) and the encoder leave a small error, which the
            // curve's steep parts magnify a little (about 5 levels where the edit moves levels,
            // which it does by 55 to 95 levels on average here).
            EXPECT_GT(a.movedShare, 0.05) << "at " << seconds << " s";
            EXPECT_LT(a.error, 2.5) << "at " << seconds << " s";
            EXPECT_LT(a.toEdited, 10.0) << "at " << seconds << " s";
            EXPECT_GT(a.toUnedited, 3 * a.toEdited + kMoved) << "at " << seconds << " s";
        }
    }
    for (const QString& line : end.log) {
        EXPECT_FALSE(line.startsWith("Error occurs OnCustomHook")) << line.toStdString();
    }
}

// A PNG watermark with transparent, half-transparent and opaque parts over the red picture
// of the source: the conversion's frames are the alpha blend of each pixel, the output shows
// it, and an editor preview (a player whose hook applies the same edits) shows the same
// picture as the conversion.
TEST(ConversionHook, PngWatermarkBlendsByEachPixelsOpacityInOutputAndPreviewAlike) {
    test::TempDir dir;
    const QString source = fixtures::redBlueAt1200ms(); // red for its first 1.2 s
    // Three 16 x 24 blocks: transparent black, half-transparent blue, opaque green.
    const QColor blocks[] = {QColor(0, 0, 0, 0), QColor(0, 0, 255, 128), QColor(0, 255, 0)};
    QImage mark(48, 24, QImage::Format_ARGB32);
    for (int b = 0; b < 3; ++b) {
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 16 * b; x < 16 * b + 16; ++x) {
                mark.setPixelColor(x, y, blocks[b]);
            }
        }
    }
    const QString png = dir.file("mark.png");
    ASSERT_TRUE(mark.save(png, "PNG"));
    std::vector<Row> rows(1);
    rows[0].job.WaterImage = png;
    rows[0].job.WaterImageAlpha = 255;
    rows[0].job.WaterImageLeft = 40;
    rows[0].job.WaterImageTop = 40;
    rows[0].output = dir.file("marked.mp4");
    const QList<int> taskItems = {0};

    // The first frame before and after the hook, as the conversion hands it on.
    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    Binding binding{rows, taskItems};
    const TCustomHookEvent hook = binding.handler();
    QImage before, after;
    vcl.setOnCustomHook([&](TFFmpegVCL* sender, THookInfo* info) {
        const bool first = info->FrameNumber == 1;
        if (first) {
            before = info->Bitmap->copy();
        }
        hook(sender, info);
        if (first) {
            after = info->Bitmap->copy();
        }
    });
    const BatchEnd end = runBatch(vcl, source, rows, taskItems);
    vcl.setOnCustomHook({});
    ASSERT_TRUE(end.tasks[0].Finished) << end.tasks[0].ErrorText.toStdString();
    ASSERT_FALSE(before.isNull());
    ASSERT_EQ(after.size(), before.size());

    // Each channel: ((256 - o) * d + o * s) >> 8 at alpha 255, o the pixel's opacity.
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            const QRgb d = before.pixel(x, y);
            QRgb want = d;
            if (x >= 40 && x < 88 && y >= 40 && y < 64) {
                const QColor s = blocks[(x - 40) / 16];
                const int o = s.alpha();
                const auto mix = [o](int dc, int sc) { return ((256 - o) * dc + o * sc) >> 8; };
                want =
                    qRgb(mix(qRed(d), s.red()), mix(qGreen(d), s.green()), mix(qBlue(d), s.blue()));
            }
            ASSERT_EQ(after.pixel(x, y), want) << "at " << x << "," << y;
        }
    }
    // The output shows it: the transparent block keeps the red picture, the others are mixed.
    const QImage output = test::decodeFrame(rows[0].output, 0);
    ASSERT_EQ(output.size(), after.size());
    for (const QPoint p : {QPoint(48, 52), QPoint(64, 52), QPoint(80, 52), QPoint(120, 100)}) {
        const QRgb got = output.pixel(p), want = after.pixel(p);
        EXPECT_NEAR(qRed(got), qRed(want), 12) << p.x();
        EXPECT_NEAR(qGreen(got), qGreen(want), 12) << p.x();
        EXPECT_NEAR(qBlue(got), qBlue(want), 12) << p.x();
    }
    EXPECT_GT(qRed(output.pixel(48, 52)), 200);

    // The preview: a player whose hook applies the same edits, paused on the first frame.
    ASSERT_TRUE(TFFPlayer::LoadLibraries(QString()));
    const auto playerOwner = linkedEngine().createPlayer();
    TFFPlayer& player = *playerOwner;
    std::atomic<int> hooked{0};
    player.setOnHook([&](TFFPlayer*, THookEvent& event) {
        QImage& frame = *event.ABitmap;
        ApplyJobEdits(
            FramePicture{frame.bits(), frame.width(), frame.height(), int(frame.bytesPerLine())},
            rows[0].job);
        ++hooked;
    });
    player.setHook(true);
    ASSERT_TRUE(player.Open(source, nullptr, 0));
    ASSERT_TRUE(test::waitUntil([&] { return hooked > 0; }));
    player.Pause();
    const int seen = hooked;
    player.Seek(TFFPlayer::SeekExact, 0);
    ASSERT_TRUE(test::waitUntil([&] { return hooked > seen; }));
    test::serveEvents(30);
    EXPECT_EQ(player.CurrentFrame(), after);
    player.Stop(true);
}

TEST(ConversionHook, JobWithDefaultsIsConvertedWithoutTheHookAndUnchanged) {
    test::TempDir dir;
    const QString source = fixtures::h264AacMp4();
    const std::vector<Row> rows{{JobEdits{}, dir.file("defaults.mp4")}};
    ASSERT_FALSE(hasEdits(rows[0].job));

    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    const QList<int> taskItems = {0};
    Binding bound{rows, taskItems};
    vcl.setOnCustomHook(bound.handler());
    const BatchEnd end = runBatch(vcl, source, rows, taskItems, /*withSound=*/true);
    vcl.setOnCustomHook({});
    ASSERT_TRUE(end.tasks[0].Finished) << end.tasks[0].ErrorText.toStdString();
    EXPECT_EQ(bound.calls[0], 0);

    const QString plain = dir.file("plain.mp4");
    convertWithoutHook(source, plain, /*withSound=*/true);
    const QByteArray a = fileBytes(rows[0].output);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_TRUE(a == fileBytes(plain)) << "the outputs differ";
}

// A hooked task whose handler fails on every frame: the conversion completes, the log holds one
// "Error occurs OnCustomHook: " line per frame naming the reason, and every frame is encoded
// exactly as decoded (edits drawn before the failure included), so the file equals a
// conversion without any hook.
void expectEveryFrameUneditedAndLogged(const BatchEnd& end, const QString& output,
                                       const QString& source, int hookCalls, const QString& reason,
                                       const test::TempDir& dir) {
    ASSERT_TRUE(end.tasks[0].Finished) << end.tasks[0].ErrorText.toStdString();
    const int frames = videoFrames(output);
    ASSERT_GT(frames, 0);
    int errorLines = 0;
    for (const QString& line : end.log) {
        if (line.startsWith("Error occurs OnCustomHook: ")) {
            ++errorLines;
            EXPECT_TRUE(line.contains(reason)) << line.toStdString();
        }
    }
    EXPECT_EQ(errorLines, frames);
    EXPECT_EQ(hookCalls, frames);

    const QString plain = dir.file("plain.mp4");
    convertWithoutHook(source, plain, false);
    EXPECT_TRUE(fileBytes(output) == fileBytes(plain)) << "the outputs differ";
}

TEST(ConversionHook, WatermarkImageRemovedBeforeTheTaskLeavesEveryFrameAsDecoded) {
    test::TempDir dir;
    const QString source = fixtures::h264AacMp4();
    const QString bmp = dir.file("mark.bmp");
    QImage mark(16, 16, QImage::Format_RGB888);
    mark.fill(Qt::white);
    ASSERT_TRUE(mark.save(bmp, "BMP"));

    std::vector<Row> rows(1);
    rows[0].output = dir.file("marked.mp4");
    rows[0].job.WaterImage = bmp;
    rows[0].job.WaterText = QStringLiteral("QUARN");
    rows[0].job.WaterFontColor = Qt::red;
    rows[0].job.Brightness = 400;
    const QList<int> taskItems = {0};

    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    Binding binding{rows, taskItems};
    vcl.setOnCustomHook(binding.handler());
    const BatchEnd end =
        runBatch(vcl, source, rows, taskItems, false, [&] { ASSERT_TRUE(QFile::remove(bmp)); });
    vcl.setOnCustomHook({});
    expectEveryFrameUneditedAndLogged(end, rows[0].output, source, binding.calls[0], bmp, dir);
}

TEST(ConversionHook, HookedTaskMissingFromTheTaskTableIsLoggedNotGuessed) {
    test::TempDir dir;
    const QString source = fixtures::h264AacMp4();
    std::vector<Row> rows(1);
    rows[0].output = dir.file("orphan.mp4");
    rows[0].job.Exposure = 100;

    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    std::atomic<int> lookups = 0;
    vcl.setOnCustomHook(CCAVCCustomHook([&](int) -> const JobEdits* {
        ++lookups; // as if the task table had no entry for the task
        return nullptr;
    }));
    const BatchEnd end = runBatch(vcl, source, rows, {0});
    vcl.setOnCustomHook({});
    expectEveryFrameUneditedAndLogged(end, rows[0].output, source, lookups, "no job for task 0",
                                      dir);
}

} // namespace
} // namespace quarn
