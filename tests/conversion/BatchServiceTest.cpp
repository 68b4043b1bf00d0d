// The batch service as the windows and quarnconvert see it: rows, not task indices; the frame
// hook draws the copy of the row's edits made when the task was planned; pause and resume.
// Real conversions of the generated fixtures.
#include "conversion/BatchService.h"
#include "conversion/TlvFilesRecord.h"
#include "core/IniFile.h"
#include "media/LinkedEngine.h"

#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quarn;

namespace {

// Each test gets a temporary settings file whose output folder is "out" inside the temp dir, and a
// small mkv profile (mpeg4 video at 320x240, Vorbis audio), so that real conversions stay short.
class BatchServiceTest : public ::testing::Test {
protected:
    BatchServiceTest() {
        settings.writeString("settings", "OutPutDir", dir.file("out"));
        profile.extension = "mkv";
        profile.para = {{"paraVideoEncoder", "mpeg4"},
                        {"paraAudioEncoder", "libvorbis"},
                        {"paraVideoSize", "320x240"},
                        {"paraVideoBitRate", "800"}};
        batch.setProgressInterval(100);
    }

    // Every plan in a test gets the same `taken` set and the same profile.
    PlannedTask plan(int row, TlvFilesRecord& job) {
        return batch.plan(row, job, profile, taken, {}, {});
    }
    // Serves events until the batch end.
    void waitForEnd() {
        QEventLoop loop;
        QObject::connect(&batch, &BatchService::batchEnded, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (batch.running()) {
            loop.exec();
        }
    }

    // dir must stay declared before settings and batch, because members are built in declaration
    // order and both use dir.
    test::TempDir dir;
    IniFile settings{dir.file("settings.ini")};
    BatchService batch{linkedEngine(), settings};
    ConversionProfile profile;
    QSet<QString> taken;
};

} // namespace

TEST_F(BatchServiceTest, EventsNameTheRowsAndTheHookDrawsThePlannedEdits) {
    TlvFilesRecord grey;
    grey.SourceFile = fixtures::h264AacMp4();
    // Trimmed to 1500000 µs (1.5 s) to keep the run short; the frames checked at 1.0 s fall inside
    // the trim.
    grey.TrimLength = 1500000;
    grey.Saturation = 0;
    TlvFilesRecord plain = grey;
    plain.Saturation = 255;
    // Rows 7 and 3 are planned in that order, so the batch follows plan order, not row order.
    QList<PlannedTask> tasks{plan(7, grey), plan(3, plain)};
    // What the row says after planning reaches nothing: the task keeps its own copy.
    grey.Saturation = 255;
    plain.Saturation = 0;

    QSet<int> progressRows;
    QList<int> ended;
    QStringList outputs;
    QList<int> followed;
    QObject::connect(&batch, &BatchService::rowProgress, [&](int row) {
        progressRows.insert(row);
        followed << batch.followedRow();
    });
    QObject::connect(&batch, &BatchService::rowEnded,
                     [&](int row, TaskState state, const QString& error, const QString& out) {
                         EXPECT_EQ(state, TaskState::Finished) << error.toStdString();
                         ended << row;
                         outputs << out;
                     });
    // start's result is expected to be empty for these valid plans.
    EXPECT_TRUE(batch.start(tasks).isEmpty());
    EXPECT_TRUE(batch.running());
    EXPECT_EQ(batch.rows(), QList<int>({7, 3}));
    // placeOf counts from 1 in batch order and gives 0 for a row outside the batch.
    EXPECT_EQ(batch.placeOf(7), 1);
    EXPECT_EQ(batch.placeOf(3), 2);
    EXPECT_EQ(batch.placeOf(5), 0);
    waitForEnd();

    EXPECT_FALSE(batch.running());
    EXPECT_EQ(progressRows, QSet<int>({7, 3}));
    EXPECT_EQ(ended, QList<int>({7, 3}));
    EXPECT_TRUE(followed.startsWith(7));
    // No row is followed once the batch has ended.
    EXPECT_EQ(batch.followedRow(), -1);
    EXPECT_EQ(batch.endedCount(), 2);
    EXPECT_EQ(batch.batchPercent(), 100);
    ASSERT_EQ(outputs.size(), 2);
    const QImage first = test::decodeFrame(outputs[0], 1.0);
    const QImage second = test::decodeFrame(outputs[1], 1.0);
    ASSERT_FALSE(first.isNull() || second.isNull());
    // The first output was planned with saturation 0 and the second with 255, so grey and
    // colourful output show that the planned copies were drawn, not the rows as changed later.
    EXPECT_LT(test::colourfulness(first), 4.0);
    EXPECT_GT(test::colourfulness(second), 40.0);
}

TEST_F(BatchServiceTest, APausedBatchWaitsAndGoesOnWhenResumed) {
    TlvFilesRecord job;
    job.SourceFile = fixtures::redThenBlue12s();
    bool pausedOnce = false;
    bool stillPaused = false;
    // The first progress pauses the batch and arms a 500 ms timer that records whether it is still
    // paused and then resumes it.
    QObject::connect(&batch, &BatchService::rowProgress, [&] {
        if (!pausedOnce) {
            pausedOnce = true;
            batch.pause();
            // While paused the batch converts nothing: no progress arrives until resume.
            QTimer::singleShot(500, &batch, [&] {
                stillPaused = batch.paused();
                batch.resume();
            });
        }
    });
    int progressWhilePaused = 0;
    // A second handler counts the progress that arrives while the batch is paused.
    QObject::connect(&batch, &BatchService::rowProgress, [&] {
        if (batch.paused()) {
            ++progressWhilePaused;
        }
    });
    batch.start({plan(0, job)});
    waitForEnd();
    EXPECT_TRUE(pausedOnce);
    EXPECT_TRUE(stillPaused);
    EXPECT_FALSE(batch.paused());
    EXPECT_LE(progressWhilePaused, 2); // the one that paused it, and one already on its way
    EXPECT_EQ(batch.endedCount(), 1);
    EXPECT_EQ(batch.batchPercent(), 100);
}

TEST_F(BatchServiceTest, StopEndsEveryRowAndLeavesNoFile) {
    TlvFilesRecord a;
    a.SourceFile = fixtures::redThenBlue12s();
    TlvFilesRecord b = a;
    QList<TaskState> states;
    // The handler takes only rowEnded's first two arguments; Qt drops the trailing ones.
    QObject::connect(&batch, &BatchService::rowEnded,
                     [&](int, TaskState state) { states << state; });
    // The first progress stops the whole batch, so row 0 ends Stopped and row 1 never begins.
    QObject::connect(&batch, &BatchService::rowProgress, [&] { batch.stop(); });
    batch.start({plan(0, a), plan(1, b)});
    waitForEnd();
    EXPECT_EQ(states, QList<TaskState>({TaskState::Stopped, TaskState::NotStarted}));
    // Hidden files count too, so no partial output may remain in the output folder.
    EXPECT_TRUE(QDir(dir.file("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A batch that has ended takes a new start.
    EXPECT_FALSE(batch.running());
}
