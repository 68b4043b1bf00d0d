#include "conversion/BatchService.h"

#include "conversion/JobSchema.h"
#include "conversion/OutputNaming.h"
#include "conversion/Texts.h"
#include "conversion/TlvFilesRecord.h"
#include "effects/ConversionHook.h"
#include "media/Engine.h"
#include "media/TFFmpegVCL.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace quarn {

namespace {

// "Cannot open the file "<path>"", and why when the probe said (without naming the file a
// second time).
QString cannotOpenText(const QString& path, const QString& why) {
    QString text =
        QCoreApplication::translate("quarn::BatchService", "Cannot open the file \"%1\"").arg(path);
    if (!why.isEmpty()) {
        const QString named = path + QStringLiteral(": ");
        text += QStringLiteral(": ") + (why.startsWith(named) ? why.mid(named.size()) : why);
    }
    return text;
}

} // namespace

int progressPercent(const TProgressInfo& info) {
    int64_t p = 0;
    if (info.TotalTime > 0 && info.CurrentTime > 0) {
        p = std::min<int64_t>(info.CurrentTime * 100 / info.TotalTime, 100);
    }
    const int64_t share = std::clamp(info.MeasureShare, 0, 100);
    if (share == 0) {
        return int(p);
    }
    return int(info.MeasuringLoudness ? p * share / 100 : share + p * (100 - share) / 100);
}

QJsonObject plannedTaskJson(const PlannedTask& t) {
    QJsonObject all = optionsToJson(t.input, t.output);
    if (!t.mapping.isEmpty()) {
        all["mapping"] = QJsonArray::fromStringList(t.mapping);
    }
    return all;
}

int simultaneousTaskCount(int setting, int cores, const QList<PlannedTask>& tasks) {
    int count = setting;
    if (setting <= 0) {
        const bool audioOnly = std::all_of(tasks.begin(), tasks.end(),
                                           [](const PlannedTask& t) { return t.output.vn; });
        count = audioOnly ? cores : cores / 2;
    }
    return std::max(1, std::min(count, int(tasks.size())));
}

BatchService::BatchService(Engine& engine, IniFile settings, QObject* parent)
    : QObject(parent), m_encoder(engine.createEncoder()), m_settings(std::move(settings)) {
    connect(m_encoder.get(), &TFFmpegVCL::OnProgress, this, &BatchService::onProgress);
    connect(m_encoder.get(), &TFFmpegVCL::OnTerminate, this, &BatchService::onTerminate);
    connect(m_encoder.get(), &TFFmpegVCL::OnPreviewBitmap, this, [this](const TPreviewInfo& info) {
        if (info.TaskIndex >= 0 && info.TaskIndex < m_plan.size() && !info.Bitmap.isNull()) {
            emit rowPreview(m_plan[info.TaskIndex].row, info.Bitmap);
        }
    });
    // Runs on the encoder's worker: reads the plan, which does not change while a batch runs
    // (start refuses then), and only through const access, which never detaches the list.
    m_encoder->setOnCustomHook(CCAVCCustomHook([this](int task) -> const JobEdits* {
        return task >= 0 && task < m_plan.size() ? &m_plan.at(task).edits : nullptr;
    }));
}

BatchService::~BatchService() {
    m_encoder->setOnCustomHook({});
    disconnect(m_encoder.get(), nullptr, this, nullptr);
    m_encoder->StopAll(true);
}

PlannedTask BatchService::plan(int row, TlvFilesRecord& job, const ConversionProfile& profile,
                               QSet<QString>& taken, const SizeQuestion& ask, const Warn& warn) {
    try {
        return planRow(row, job, profile, taken, ask, warn);
    } catch (const IniWriteError&) {
        throw; // the settings, not the file
    } catch (...) {
        ++m_failedPlans;
        throw;
    }
}

PlannedTask BatchService::planRow(int row, TlvFilesRecord& job, const ConversionProfile& profile,
                                  QSet<QString>& taken, const SizeQuestion& ask, const Warn& warn) {
    // A watermark picture that went away or cannot be read would leave the output without
    // the edits the user asked for: the file fails instead.
    if (!job.WaterImage.isEmpty()) {
        const QString problem = watermarkImageProblem(job.WaterImage);
        if (!problem.isEmpty()) {
            throw std::runtime_error(problem.toStdString());
        }
    }
    PlannedTask t;
    t.row = row;
    t.input.FileName = job.SourceFile;
    TAVProbe& probe = m_encoder->Probe();
    if (!probe.LoadFile(job.SourceFile)) {
        throw std::runtime_error(cannotOpenText(job.SourceFile, probe.LastError()).toStdString());
    }
    if (job.TrimStart >= 0) {
        t.input.StartOffset = job.TrimStart;
    }
    if (job.TrimLength > 0) {
        t.input.DurationLimit = job.TrimLength;
    }
    t.output.FileName = outputFileName(m_settings, probe.ProbedFileName(),
                                       QStringLiteral(".") + profile.extension, &taken, warn);
    job.ZoomMode = profile.zoom();
    try {
        BuildOptions(profile, job, probeFacts(probe), t.output, t.input, ask);
    } catch (...) {
        probe.Close();
        throw;
    }
    t.hook = hasEdits(job);
    // A crop, like the frame hook's edits, needs the decoded picture.
    const bool cropped =
        job.CropTop > 0 || job.CropLeft > 0 || job.CropBottom > 0 || job.CropRight > 0;
    if ((t.hook || cropped) && t.output.vcodec == KeepOriginal) {
        throw std::runtime_error(keptPictureEditedText().toStdString());
    }
    t.edits = job;
    t.output.CustomHook = t.hook;
    static_cast<TJobChoices&>(t.output) = job;
    t.mapping = probe.TrackMapping(t.output, t.input);
    t.length = lengthToConvert(probe.FileStreamInfo().Duration, t.input.StartOffset,
                               t.input.DurationLimit);
    t.sourceHasVideo = probe.VideoStreamCount() > 0;
    t.sourceHasAudio = probe.AudioStreamCount() > 0;
    probe.Close();
    return t;
}

QList<BatchService::Refusal> BatchService::start(const QList<PlannedTask>& tasks,
                                                 int simultaneous) {
    if (running()) {
        throw std::logic_error("a batch is already converting");
    }
    m_encoder->ClearTasks();
    m_plan.clear();
    m_outputs.clear();
    QList<Refusal> refused;
    QList<int64_t> lengths;
    QSet<QString> reserved;
    for (const PlannedTask& t : tasks) {
        const int task = m_encoder->AddTask(t.input.FileName, t.input);
        if (task < 0) {
            refused.append(
                {t.row, cannotOpenText(t.input.FileName, m_encoder->LastAddTaskError())});
            continue;
        }
        m_plan << t;
        lengths << t.length;
        auto file =
            std::make_unique<TemporaryOutput>(t.output.FileName, t.input.FileName, &reserved);
        TOutputOptions output = t.output;
        output.FileName = file->temporaryName();
        m_encoder->SetOutputFile(task, output.FileName, output);
        m_outputs.push_back(std::move(file));
    }
    m_meter.start(lengths);
    m_setupFailures = m_failedPlans + int(refused.size());
    m_failedPlans = 0;
    if (m_plan.isEmpty()) {
        return refused;
    }
    m_pausedTotal = 0;
    m_pausedSince = -1;
    m_clock.start();
    // A stopped task's temporary file is removed when its end arrives: the task need not finish
    // it, which lets a stop end it at once.
    m_encoder->setDiscardStoppedOutput(true);
    // Each task's file is made as the task begins: rows not reached leave nothing behind.
    // The outputs are fixed until the batch ends; each task's thread touches only its own.
    m_encoder->setOutputOpener([this](int task, QString* error, TErrorKind* kind) {
        TemporaryOutput& file = *m_outputs[size_t(task)];
        if (file.create()) {
            return true;
        }
        *error = file.error();
        *kind = file.errorKind();
        return false;
    });
    m_encoder->StartTask(std::max(1, simultaneous));
    emit batchStarted();
    return refused;
}

void BatchService::pause() {
    m_encoder->PauseAll();
    setClockPaused(true);
    emit pausedChanged(true);
}

void BatchService::resume() {
    m_encoder->ResumeAll();
    setClockPaused(false);
    emit pausedChanged(false);
}

void BatchService::stop(bool wait) {
    // A paused batch is resumed by the encoder before it is told to stop.
    setClockPaused(false);
    m_encoder->StopAll(wait);
}

bool BatchService::running() const {
    return m_encoder->IsWorking();
}

bool BatchService::paused() const {
    return m_encoder->IsPaused();
}

void BatchService::setPriority(TThreadPriority priority) {
    m_encoder->setThreadPriority(priority);
}

TThreadPriority BatchService::priority() const {
    return m_encoder->ThreadPriority();
}

void BatchService::setProgressInterval(int ms) {
    m_encoder->setProgressInterval(ms);
}

void BatchService::setPreviews(bool on) {
    m_encoder->setPreviewBitmap(on);
}

QList<int> BatchService::rows() const {
    QList<int> rows;
    for (const PlannedTask& t : m_plan) {
        rows << t.row;
    }
    return rows;
}

int BatchService::taskOf(int row) const {
    for (int i = 0; i < m_plan.size(); ++i) {
        if (m_plan[i].row == row) {
            return i;
        }
    }
    return -1;
}

int BatchService::placeOf(int row) const {
    return taskOf(row) + 1;
}

BatchEstimate BatchService::estimate(int row) const {
    const int task = taskOf(row);
    return task < 0 ? BatchEstimate{} : m_meter.estimate(task);
}

QList<int> BatchService::runningRows() const {
    QList<int> running;
    const QList<TaskTrack>& tracks = m_meter.tracks();
    for (int i = 0; i < tracks.size() && i < m_plan.size(); ++i) {
        if (tracks[i].state == TaskState::Running) {
            running << m_plan[i].row;
        }
    }
    return running;
}

int BatchService::followedRow() const {
    // Tasks start in batch order, so the first one not ended has started whenever any has.
    const QList<TaskTrack>& tracks = m_meter.tracks();
    for (int i = 0; i < tracks.size() && i < m_plan.size(); ++i) {
        if (!isEnded(tracks[i].state)) {
            return m_plan[i].row;
        }
    }
    return -1;
}

int BatchService::endedCount() const {
    const QList<TaskTrack>& tracks = m_meter.tracks();
    return int(std::count_if(tracks.begin(), tracks.end(),
                             [](const TaskTrack& t) { return isEnded(t.state); }));
}

int64_t BatchService::runningTime() const {
    if (!m_clock.isValid()) {
        return 0;
    }
    const int64_t now = m_clock.nsecsElapsed() / 1000;
    return (m_pausedSince >= 0 ? m_pausedSince : now) - m_pausedTotal;
}

void BatchService::setClockPaused(bool paused) {
    if (!m_clock.isValid() || paused == (m_pausedSince >= 0)) {
        return;
    }
    const int64_t now = m_clock.nsecsElapsed() / 1000;
    if (paused) {
        m_pausedSince = now;
    } else {
        m_pausedTotal += now - m_pausedSince;
        m_pausedSince = -1;
    }
}

void BatchService::onProgress(const TProgressInfo& info) {
    if (info.TaskIndex >= 0 && info.TaskIndex < m_plan.size()) {
        // The measuring pass converts nothing yet: the task runs, at no speed so far.
        TProgressInfo converted = info;
        if (info.MeasuringLoudness) {
            converted.CurrentTime = 0;
        }
        m_meter.progress(converted, runningTime());
        emit rowProgress(m_plan[info.TaskIndex].row, progressPercent(info), info);
    }
}

void BatchService::onTerminate(const TTerminateInfo& info) {
    if (info.TaskIndex < 0) {
        // The tasks keep their sources open: they go with the batch.
        m_encoder->ClearTasks();
        emit batchEnded();
        return;
    }
    if (info.TaskIndex >= m_plan.size()) {
        return;
    }
    TemporaryOutput& file = *m_outputs[size_t(info.TaskIndex)];
    bool finished = info.Finished;
    bool failed = info.Failed;
    // The temporary name is ours, not the user's: errors name the file the user asked for.
    QString error = file.userText(info.ErrorText);
    QString output;
    if (finished) {
        output = file.commit(TemporaryOutput::Replace::FreeName);
        if (output.isEmpty()) {
            finished = false;
            failed = true;
            error = file.error();
        } else {
            error = info.LossText;
        }
    } else {
        file.discard();
    }
    if (failed) {
        const PlannedTask& plan = m_plan[info.TaskIndex];
        FailureFacts facts;
        facts.sourceHasVideo = plan.sourceHasVideo;
        facts.sourceHasAudio = plan.sourceHasAudio;
        // The profile's codecs, not vn/an: the builder turns the video off for a file without
        // any, which is what a DV muxer then refuses.
        facts.outputWantsVideo = !plan.output.vcodec.isEmpty();
        facts.outputWantsAudio = !plan.output.acodec.isEmpty();
        error = failureInUserWords(info.Failed ? info.Kind : file.errorKind(), facts, error);
    }
    TTerminateInfo end = info;
    end.Finished = finished;
    end.Failed = failed;
    const TaskState state = endState(end);
    m_meter.ended(info.TaskIndex, state, runningTime());
    if (finished && !info.ChangeText.isEmpty()) {
        emit rowChanged(m_plan[info.TaskIndex].row, info.ChangeText);
    }
    emit rowEnded(m_plan[info.TaskIndex].row, state, error, output);
}

} // namespace quarn
