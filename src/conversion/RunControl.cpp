/*
 * Plans, starts and follows one batch of encoder tasks. planTask probes a source, names its
 * output, fills the option sets through BuildOptions and records what the source holds. start
 * hands each planned task to the encoder under a TemporaryOutput's temporary name, and keeps
 * TaskItems, OutputNames, LastPlan, m_outputs and m_ended aligned by task index. The encoder's
 * OnProgress and OnTerminate events feed the BatchMeter and become rowProgress and taskEnded. On a
 * task's end, onTerminate moves a finished file to its final name or removes the temporary one.
 * Paused time is subtracted from runningTime.
 */
#include "conversion/RunControl.h"

#include "catalogue/Catalogue.h"
#include "conversion/OutputNaming.h"
#include "conversion/Texts.h"
#include "conversion/TlvFilesRecord.h"
#include "core/AppSettings.h"
#include "core/IniFile.h"
#include "media/TFFmpegVCL.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace quarn {

namespace {

// "Cannot open the file "<path>"", and why when the probe said.
QString cannotOpenText(const QString& path, const QString& why) {
    // The path sits in quotes and the reason follows only when one is known: path "a.mp4" with an
    // empty reason gives: Cannot open the file "a.mp4".
    QString text = QStringLiteral("Cannot open the file \"%1\"").arg(path);
    if (!why.isEmpty()) {
        text += QStringLiteral(": ") + why;
    }
    return text;
}

} // namespace

int progressPercent(const TProgressInfo& info) {
    // A total of 0 or less means the length is unknown, and the check also keeps the division
    // below from dividing by zero.
    if (info.TotalTime <= 0 || info.CurrentTime <= 0) {
        return 0;
    }
    // Integer division truncates: 30 s of 120 s gives 25. A current time past the total, such as
    // 130 of 120, gives 108, which the cap turns into 100.
    const int64_t p = info.CurrentTime * 100 / info.TotalTime;
    return int(std::min<int64_t>(p, 100));
}

QJsonObject plannedTaskJson(const PlannedTask& t) {
    const TInputOptions& i = t.input;
    const TOutputOptions& o = t.output;
    QJsonObject in;
    // The input file name is always written; every other field is written only when it differs
    // from its unset marker.
    in["FileName"] = i.FileName;
    if (!i.ForcedFormat.isEmpty()) {
        in["ForcedFormat"] = i.ForcedFormat;
    }
    if (i.StartOffset != kUnsetTime) {
        in["StartOffset"] = qint64(i.StartOffset);
    }
    if (i.DurationLimit != kUnsetTime) {
        in["DurationLimit"] = qint64(i.DurationLimit);
    }
    if (!i.ExtOptions.isEmpty()) {
        in["ExtOptions"] = i.ExtOptions;
    }
    QJsonObject out;
    // The three helpers skip unset values: an empty text, a number of -1 and a false flag all
    // leave their key out.
    auto text = [&](const char* name, const QString& v) {
        if (!v.isEmpty()) {
            out[QLatin1String(name)] = v;
        }
    };
    auto number = [&](const char* name, qint64 v) {
        if (v != -1) {
            out[QLatin1String(name)] = v;
        }
    };
    auto flag = [&](const char* name, bool v) {
        if (v) {
            out[QLatin1String(name)] = true;
        }
    };
    text("FileName", o.FileName);
    text("f", o.f);
    text("acodec", o.acodec);
    flag("an", o.an);
    number("vol", o.vol);
    number("ac", o.ac);
    number("ar", o.ar);
    number("ab", o.ab);
    text("vcodec", o.vcodec);
    text("vpre", o.vpre);
    flag("vn", o.vn);
    flag("sn", o.sn);
    text("r", o.r);
    number("vb", o.vb);
    text("s", o.s);
    text("aspect", o.aspect);
    number("croptop", o.croptop);
    number("cropbottom", o.cropbottom);
    number("cropleft", o.cropleft);
    number("cropright", o.cropright);
    text("vf", o.vf);
    text("target", o.target);
    // The norm only qualifies a target, so it is written only when there is one; a norm that is
    // neither PAL nor NTSC is written as "auto".
    if (!o.target.isEmpty()) {
        out["norm"] = o.norm == TTargetNorm::PAL    ? QStringLiteral("pal")
                      : o.norm == TTargetNorm::NTSC ? QStringLiteral("ntsc")
                                                    : QStringLiteral("auto");
    }
    flag("CustomHook", o.CustomHook);
    text("audioTracks", o.audioTracks);
    text("subtitleTracks", o.subtitleTracks);
    number("burnSubtitle", o.burnSubtitle);
    QJsonObject all{{"input", in}, {"output", out}};
    if (!t.mapping.isEmpty()) {
        all["mapping"] = QJsonArray::fromStringList(t.mapping);
    }
    return all;
}

int simultaneousTaskCount(int setting, int cores, const QList<PlannedTask>& tasks) {
    int count = setting;
    // Setting 0 or less means automatic. For example, 8 cores give 8 tasks when every output has
    // vn set, otherwise 4.
    if (setting <= 0) {
        const bool audioOnly = std::all_of(tasks.begin(), tasks.end(),
                                           [](const PlannedTask& t) { return t.output.vn; });
        count = audioOnly ? cores : cores / 2;
    }
    // The result is clamped to the task count and to at least 1: 3 tasks with 4 cores give 3, and
    // a single core with video gives 0 before the clamp and 1 after it. An empty list gives 1.
    return std::max(1, std::min(count, int(tasks.size())));
}

RunControl::RunControl(TFFmpegVCL& encoder, QString settingsFile, QString catalogueFile,
                       QObject* parent)
    : QObject(parent), m_encoder(encoder), m_settingsFile(std::move(settingsFile)),
      m_catalogueFile(std::move(catalogueFile)) {
    // The connections have this object as receiver, so Qt drops them when it is destroyed.
    connect(&m_encoder, &TFFmpegVCL::OnProgress, this, &RunControl::onProgress);
    connect(&m_encoder, &TFFmpegVCL::OnTerminate, this, &RunControl::onTerminate);
}

// The destructor is defined here, where TemporaryOutput is a complete type, because destroying a
// unique_ptr needs the complete type and the header only declares it.
RunControl::~RunControl() = default;

PlannedTask RunControl::planTask(int row, TlvFilesRecord& job, QSet<QString>& taken,
                                 const SizeQuestion& ask, const Warn& warn) {
    // A watermark picture that went away or cannot be read would leave the output without
    // the edits the user asked for: the file fails instead.
    if (!job.WaterImage.isEmpty()) {
        // The watermark picture is checked before the source is probed, so a row that cannot keep
        // its edits fails before any other work.
        const QString problem = watermarkImageProblem(job.WaterImage);
        if (!problem.isEmpty()) {
            throw std::runtime_error(problem.toStdString());
        }
    }
    PlannedTask t;
    t.row = row;
    t.input.FileName = job.SourceFile;
    // The encoder's probe is shared and reloaded for each row, so every path after a successful
    // load closes it.
    TAVProbe& probe = m_encoder.Probe();
    if (!probe.LoadFile(job.SourceFile)) {
        throw std::runtime_error(cannotOpenText(job.SourceFile, probe.LastError()).toStdString());
    }
    // TrimStart defaults to 0, so a start offset of 0 is also set explicitly.
    if (job.TrimStart >= 0) {
        t.input.StartOffset = job.TrimStart;
    }
    // A TrimLength of 0 means "to the end", so DurationLimit stays unset.
    if (job.TrimLength > 0) {
        t.input.DurationLimit = job.TrimLength;
    }
    // The settings, catalogue and profiles are read again for each row, so a change between two
    // plans is picked up.
    IniFile ini(m_settingsFile);
    const Catalogue catalogue(m_catalogueFile);
    const UserProfiles user(m_settingsFile);
    const int code = settings::formatCode(ini);
    const QString ext = catalogue.fileExt(code);
    // The taken set lets outputFileName avoid names already given to earlier rows of this batch.
    t.output.FileName =
        outputFileName(ini, probe.ProbedFileName(), QStringLiteral(".") + ext, &taken, warn);
    // ZoomMode is filled from the profile, with "lbox" as default, before BuildOptions reads the
    // job record.
    job.ZoomMode = user.readText(code, QStringLiteral("parazoom"), QStringLiteral("lbox"));
    try {
        BuildOptions(loadProfileValues(catalogue, user, code), job, probeFacts(probe), t.output,
                     t.input, ask);
    } catch (...) {
        // The probe is closed before the BuildOptions error is passed on, so the next row starts
        // from a closed probe.
        probe.Close();
        throw;
    }
    t.hook = hasEdits(job);
    t.output.CustomHook = t.hook;
    t.output.audioTracks = job.AudioTracks;
    t.output.subtitleTracks = job.SubtitleTracks;
    t.output.burnSubtitle = job.BurnSubtitle;
    // The track mapping takes the finished option sets, so it comes after BuildOptions and the
    // track fields.
    t.mapping = probe.TrackMapping(t.output, t.input);
    t.length = lengthToConvert(probe.FileStreamInfo().Duration, t.input.StartOffset,
                               t.input.DurationLimit);
    t.sourceHasVideo = probe.VideoStreamCount() > 0;
    t.sourceHasAudio = probe.AudioStreamCount() > 0;
    // The probe is closed only after its last query, the stream counts.
    probe.Close();
    return t;
}

QList<RunControl::Refusal> RunControl::start(const QList<PlannedTask>& tasks, int simultaneous) {
    // Every per-batch list and count is cleared so that index j refers only to this start's tasks.
    m_encoder.ClearTasks();
    TaskItems.clear();
    OutputNames.clear();
    m_outputs.clear();
    LastPlan.clear();
    m_endedCount = 0;
    QList<Refusal> refused;
    QList<int64_t> lengths;
    for (const PlannedTask& t : tasks) {
        const int task = m_encoder.AddTask(t.input.FileName, t.input);
        // A negative index means the encoder refused the source. That task is reported and none of
        // the lists below grows for it, so their entries stay in step with each other.
        if (task < 0) {
            refused.append({t.row, cannotOpenText(t.input.FileName, m_encoder.LastAddTaskError())});
            continue;
        }
        LastPlan << t;
        lengths << t.length;
        auto file = std::make_unique<TemporaryOutput>(t.output.FileName, t.input.FileName);
        // The task gets a copy whose file name is the temporary one, while LastPlan and
        // OutputNames keep the final name from t.output.
        TOutputOptions output = t.output;
        output.FileName = file->temporaryName();
        m_encoder.SetOutputFile(task, output.FileName, output);
        TaskItems << t.row;
        OutputNames << t.output.FileName;
        m_outputs.push_back(std::move(file));
    }
    // m_ended is sized to the accepted tasks only, and every entry starts as not ended.
    m_ended = QList<bool>(LastPlan.size(), false);
    // The meter is restarted even for an empty batch, so the previous batch's figures are dropped.
    m_meter.start(lengths);
    // With no accepted task, the clock never starts and the encoder is never started, so no
    // batchEnded follows.
    if (LastPlan.isEmpty()) {
        return refused;
    }
    m_pausedTotal = 0;
    m_pausedSince = -1;
    m_clock.start();
    // A stopped task's temporary file is removed when its end arrives: the task need not finish
    // it, which lets a stop end it at once.
    m_encoder.setDiscardStoppedOutput(true);
    // A simultaneous count below 1 still runs one task.
    m_encoder.StartTask(std::max(1, simultaneous));
    return refused;
}

QList<int> RunControl::runningTasks() const {
    QList<int> running;
    const QList<TaskTrack>& tracks = m_meter.tracks();
    for (int i = 0; i < tracks.size(); ++i) {
        if (tracks[i].state == TaskState::Running) {
            running << i;
        }
    }
    return running;
}

int RunControl::followedTask() const {
    // An empty m_ended also gives -1.
    const qsizetype i = m_ended.indexOf(false);
    return i < 0 ? -1 : int(i);
}

int64_t RunControl::runningTime() const {
    // Before the first start the clock is invalid and the time is 0.
    if (!m_clock.isValid()) {
        return 0;
    }
    // nsecsElapsed is in nanoseconds; dividing by 1000 gives microseconds.
    const int64_t now = m_clock.nsecsElapsed() / 1000;
    // While paused, time stands at the moment the pause began. Example: paused at 10 s and resumed
    // at 15 s gives a paused total of 5 s, so at 20 s this returns 15 s.
    return (m_pausedSince >= 0 ? m_pausedSince : now) - m_pausedTotal;
}

void RunControl::setPaused(bool paused) {
    // A repeated pause or a resume without a pause is ignored, so m_pausedSince is never moved and
    // no time is counted twice.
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

void RunControl::onProgress(const TProgressInfo& info) {
    // Events for indices outside this batch are dropped. The meter takes the event before the
    // signal is emitted.
    if (info.TaskIndex >= 0 && info.TaskIndex < TaskItems.size()) {
        m_meter.progress(info, runningTime());
        emit rowProgress(TaskItems[info.TaskIndex], progressPercent(info), info);
    }
}

void RunControl::onTerminate(const TTerminateInfo& info) {
    // A negative task index marks the end of the whole batch.
    if (info.TaskIndex < 0) {
        emit batchEnded();
        return;
    }
    if (info.TaskIndex >= TaskItems.size()) {
        return;
    }
    // A task is counted once even if its end is reported twice.
    if (!m_ended[info.TaskIndex]) {
        m_ended[info.TaskIndex] = true;
        ++m_endedCount;
    }
    TemporaryOutput& file = *m_outputs[size_t(info.TaskIndex)];
    bool finished = info.Finished;
    bool failed = info.Failed;
    // The temporary name is ours, not the user's: errors name the file the user asked for.
    QString error = file.userText(info.ErrorText);
    QString output;
    if (finished) {
        // An empty result means the file could not be moved to a final name. The task is then
        // reported as failed, with the move's error.
        output = file.commit(TemporaryOutput::Replace::FreeName);
        if (output.isEmpty()) {
            finished = false;
            failed = true;
            error = file.error();
        } else {
            OutputNames[info.TaskIndex] = output;
            // For a finished task, the error text carries what was lost from a damaged source
            // (LossText).
            error = info.LossText;
        }
    } else {
        // A stopped or failed task's temporary file is removed.
        file.discard();
    }
    if (failed) {
        const PlannedTask& plan = LastPlan[info.TaskIndex];
        FailureFacts facts;
        facts.sourceHasVideo = plan.sourceHasVideo;
        facts.sourceHasAudio = plan.sourceHasAudio;
        // The profile's codecs, not vn/an: the builder turns the video off for a file without
        // any, which is what a DV muxer then refuses.
        facts.outputWantsVideo = !plan.output.vcodec.isEmpty();
        facts.outputWantsAudio = !plan.output.acodec.isEmpty();
        // The engine's kind is used when the engine itself failed; otherwise the failure came from
        // the move, so its kind comes from the file.
        error = failureInUserWords(info.Failed ? info.Kind : file.errorKind(), facts, error);
    }
    // endState and the meter see the flags as corrected above, so a failed move counts as a
    // failure and not as a finished task.
    TTerminateInfo end = info;
    end.Finished = finished;
    end.Failed = failed;
    const TaskState state = endState(end);
    m_meter.ended(info.TaskIndex, state, runningTime());
    emit taskEnded(info.TaskIndex, TaskItems[info.TaskIndex], finished, failed, error, output,
                   state);
}

} // namespace quarn
