/*
 * Runs quarnconvert's profile mode, converting files with a catalogue profile through the same
 * batch service the window uses. parseProfileCommandLine fills a ProfileCommandLine with the
 * profile code, a template job, the para overrides and the files. runProfileMode loads a private
 * copy of the settings and builds the profile with the overrides applied. It then plans one task
 * per file through BatchService, and either prints the plans as JSON or starts the batch and runs
 * an event loop until batchEnded. SIGINT and SIGTERM only set an atomic flag, which a 10 ms timer
 * turns into batch.stop(false). A stopped run ends through endStoppedRun, and the exit status
 * gathers skipped, failed and, with --strict, lossy files.
 */
#include "ProfileMode.h"

#include "CommandLine.h"

#include "catalogue/CategoryTable.h"
#include "catalogue/ProfileStore.h"
#include "conversion/BatchService.h"
#include "conversion/JobSchema.h"
#include "conversion/Texts.h"
#include "core/AppSettings.h"
#include "core/GlobalObject.h"
#include "core/IniFile.h"
#include "media/LinkedEngine.h"
#include "media/SingleConversion.h"
#include "media/TAVProbe.h"
#include "preview/AutoCrop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <memory>

namespace quarn::cli {

namespace {

// Set by Ctrl-C or a termination request; the event loop turns it into a clean stop, so the
// running file's temporary output is removed like in the window.
std::atomic<bool> g_stopRequested = false;

// A signal handler should do as little as possible, so it only stores the flag; the timer in
// runProfileMode polls it and stops the batch from the event loop's thread.
void onStopSignal(int) {
    g_stopRequested = true;
}

// `text` without the naming of `source` it begins with, for a line that names the file as
// the user gave it already.
QString withoutSourceName(QString text, const QString& source) {
    // The prefixes are tried in this order, each on what the previous one left, so "'/x/a.mkv':
    // Invalid data" for source /x/a.mkv becomes "Invalid data"; text that names another file is
    // left whole.
    for (const QString& named :
         {QStringLiteral("Cannot open the file \"%1\": ").arg(source),
          QStringLiteral("'%1': ").arg(source), source + QStringLiteral(": ")}) {
        if (text.startsWith(named)) {
            text = text.mid(named.size());
        }
    }
    return text;
}

} // namespace

bool isProfileMode(const QStringList& args) {
    // Options end at "--". Without "--", indexOf gives -1 and mid(0, -1) is the whole list, while
    // in "a.mkv -- --profile" the "--profile" is a file name, so that is no profile run.
    const qsizetype end = args.indexOf(QStringLiteral("--"));
    return args.mid(0, end).contains(QStringLiteral("--profile"));
}

QString profileUsageText() {
    const QString usage = QStringLiteral(
        "\n"
        "usage: quarnconvert --profile CODE [--settings FILE] [--output-dir DIR]\n"
        "                    [--trim-start S] [--trim-length S] [--crop T,L,B,R|auto]\n"
        "                    [--zoom full|lbox|pan|center] [--set paraName=value ...]\n"
        "                    [--set field=value ...] [--jobs N|auto]\n"
        "                    %1\n"
        "                    [--print-options] [--strict] [-q]\n"
        "                    [--] FILES...\n"
        "\n"
        "Converts FILES with the catalogue profile CODE and the choices stored for it in the\n"
        "settings file (default: the program's own), exactly as the window's Start does.\n"
        "--jobs converts N files at once (default 1); auto: one per core for audio-only\n"
        "outputs, one per two cores otherwise.\n"
        "%2"
        "--crop auto finds each file's black bars (a letterboxed or pillarboxed film) in\n"
        "frames spread over it and crops them; --print-options then shows the crop found as\n"
        "\"crop\": \"T,L,B,R\".\n"
        "--set paraName=value overrides a stored choice for this run only; --set field=value\n"
        "sets a field of every file's job as the list file names it (waterText, brightness,\n"
        "cropTop, audioTracks, ...). The encoders are the profile's own: paraVideoEncoder\n"
        "libx264, libx265, libsvtav1 or libvpx-vp9 and paraAudioEncoder libopus among others\n"
        "where the profile lists them (0: Matroska, 1: WebM); paraVideoQuality=N encodes at\n"
        "constant quality instead of the bit rate (RF 0-51 for x264 and x265, CRF 0-63 for\n"
        "VP9 and AV1). paraVideoEncoder=copy and paraAudioEncoder=copy keep the streams as\n"
        "they are (Keep original): no decoding, no loss; a trim then starts at the key frame\n"
        "before its start, and a stream the container cannot take is converted with its own\n"
        "encoder, with a note. paraTargetSize=MB (10^6 bytes) makes each output that size\n"
        "with two passes of libx264 or libx265 (the trimmed length, less the sound's share).\n"
        "--set paraLoudness=-23, -16 or -14 measures each file's\n"
        "sound first (only the trimmed part of a trimmed file) and brings it to that loudness\n"
        "in LUFS, its true peak at -1 dBTP at most; the volume applies on top; empty: off.\n"
        "--print-options prints the option sets of each file and\n"
        "what its output will hold (\"mapping\") as one JSON object per line and converts\n"
        "nothing. The names of the converted files are printed on stdout. A file that cannot\n"
        "be opened is named and skipped, the others are converted, and the exit status is then\n"
        "1. A damaged file is converted as far as it can be read and decoded, with a warning\n"
        "naming what was lost; --strict makes the exit status 1 then. Everything after \"--\"\n"
        "is a file, also when it begins with \"-\".\n");
    // %1 takes the job flags' synopsis and %2 their help lines.
    return usage.arg(jobFlagsSynopsis(), jobFlagsHelp());
}

ProfileCommandLine parseProfileCommandLine(const QStringList& args) {
    ProfileCommandLine cl;
    auto fail = [&](const QString& e) {
        cl.error = e;
        return cl;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Everything after "--" is a file, even when it begins with "-".
        if (a == QLatin1String("--")) {
            cl.files << args.mid(i + 1);
            break;
        }
        // Every option that takes a value requires hasValue; one given last without its value
        // falls through to the "unknown option" error below.
        const bool hasValue = i + 1 < args.size();
        // value advances i, so the option's argument is consumed and is not read again as an
        // option.
        auto value = [&] { return args[++i]; };
        bool ok = true;
        if (a == QLatin1String("--profile") && hasValue) {
            cl.code = value().toInt(&ok);
            if (!ok) {
                return fail(QStringLiteral("--profile needs a profile code"));
            }
        } else if (a == QLatin1String("--settings") && hasValue) {
            cl.settingsFile = value();
        } else if (a == QLatin1String("--output-dir") && hasValue) {
            cl.outputDir = value();
        } else if (a == QLatin1String("--trim-start") && hasValue) {
            const double seconds = value().toDouble(&ok);
            if (!ok || seconds < 0) {
                return fail(QStringLiteral("--trim-start needs seconds"));
            }
            // Seconds become microseconds: "1.5" gives 1500000. A start of 0 is allowed, while a
            // length must be above 0.
            cl.job.TrimStart = qint64(seconds * 1e6);
        } else if (a == QLatin1String("--trim-length") && hasValue) {
            const double seconds = value().toDouble(&ok);
            if (!ok || seconds <= 0) {
                return fail(QStringLiteral("--trim-length needs seconds above 0"));
            }
            cl.job.TrimLength = qint64(seconds * 1e6);
        } else if (a == QLatin1String("--crop") && hasValue &&
                   args[i + 1] == QLatin1String("auto")) {
            // The next argument is checked for "auto" before it is consumed. A later explicit
            // --crop turns auto off again, so the last --crop given wins.
            ++i;
            cl.autoCrop = true;
        } else if (a == QLatin1String("--crop") && hasValue) {
            cl.autoCrop = false;
            // The four numbers are in T,L,B,R order, so "10,0,12,0" crops 10 pixels at the top and
            // 12 at the bottom; fewer or more parts, or a negative one, fails.
            const QStringList parts = value().split(QLatin1Char(','));
            bool good = parts.size() == 4;
            int v[4] = {0, 0, 0, 0};
            for (int k = 0; good && k < 4; ++k) {
                v[k] = parts[k].toInt(&good);
                good = good && v[k] >= 0;
            }
            if (!good) {
                return fail(QStringLiteral("--crop needs T,L,B,R in pixels"));
            }
            cl.job.CropTop = v[0];
            cl.job.CropLeft = v[1];
            cl.job.CropBottom = v[2];
            cl.job.CropRight = v[3];
        } else if (a == QLatin1String("--zoom") && hasValue) {
            cl.zoom = value();
            // The mode is only checked here; runProfileMode applies it as the profile's zoom
            // value.
            static const QStringList modes{"full", "lbox", "pan", "center"};
            if (!modes.contains(cl.zoom)) {
                return fail(QStringLiteral("--zoom is one of full, lbox, pan, center"));
            }
        } else if (a == QLatin1String("--set") && hasValue) {
            const QString pair = value();
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                return fail(QStringLiteral("--set needs paraName=value or field=value"));
            }
            const QString name = pair.left(eq);
            // Names beginning with "para" in any case are profile values: paraKey must know them,
            // and they are kept as overrides for runProfileMode. Any other name must be a job
            // field the list file holds, and it is set at once on cl.job, the template each file's
            // job is copied from.
            if (name.startsWith(QLatin1String("para"), Qt::CaseInsensitive)) {
                if (paraKey(name).isEmpty()) {
                    return fail(QStringLiteral("--set: no profile value is called %1").arg(name));
                }
                cl.overrides.append({name, pair.mid(eq + 1)});
            } else if (const JobField* f = jobField(name); !f || !f->inListFile()) {
                return fail(
                    QStringLiteral("--set: no profile value or field of the job is called %1")
                        .arg(name));
            } else if (const QString why = setJobField(name, pair.mid(eq + 1), {&cl.job});
                       !why.isEmpty()) {
                return fail(QStringLiteral("--set: ") + why);
            }
        } else if (a == QLatin1String("--jobs") && hasValue) {
            const QString n = value();
            // "auto" becomes 0 without parsing, so ok stays true; a literal "0" parses but is
            // refused by the last test, which keeps 0 meaning auto only.
            cl.jobs = n == QLatin1String("auto") ? 0 : n.toInt(&ok);
            if (!ok || cl.jobs < 0 || (cl.jobs == 0 && n != QLatin1String("auto"))) {
                return fail(QStringLiteral("--jobs needs a number of files above 0 or auto"));
            }
        } else if (a == QLatin1String("--print-options")) {
            cl.printOptions = true;
        } else if (a == QLatin1String("-q")) {
            cl.quiet = true;
        } else if (a == QLatin1String("--strict")) {
            cl.strict = true;
        } else if (isJobFlag(a) && hasValue) {
            // Here the job flags are set on cl.job alone.
            if (const QString why = setJobFlag(a, value(), {&cl.job}); !why.isEmpty()) {
                return fail(why);
            }
        } else if (a.startsWith(QLatin1String("-"))) {
            return fail(QStringLiteral("unknown option %1").arg(a));
        } else {
            cl.files << a;
        }
    }
    // A negative code gets the same message as a missing --profile.
    if (cl.code < 0) {
        return fail(QStringLiteral("--profile needs a profile code"));
    }
    if (cl.files.isEmpty()) {
        return fail(QStringLiteral("no files to convert"));
    }
    return cl;
}

namespace {

// --crop auto: the bars found in frames sampled over the file, in the job's crop fields. A file
// that does not open keeps its crop; planning it names the fault.
void cropBlackBars(TlvFilesRecord& job) {
    // Each file gets its own probe, and AutoCropSamples sampled frames go to detectCropBars.
    const std::unique_ptr<TAVProbe> probe = linkedEngine().createProbe();
    if (!probe->LoadFile(job.SourceFile)) {
        return;
    }
    const TCropMargins bars = detectCropBars(probe->SampleFrames(AutoCropSamples));
    // Up and Down map to top and bottom, replacing any crop given by --crop or --set for this
    // file.
    job.CropTop = bars.Up;
    job.CropBottom = bars.Down;
    job.CropLeft = bars.Left;
    job.CropRight = bars.Right;
}

} // namespace

int runProfileMode(const ProfileCommandLine& cl) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QString folder = dataFolder();
    TGlobalObject context(builtEdition(), folder);
    // A code the edition has no name for is a usage error (status 2), raised before any file is
    // touched.
    if (profileName(context.edition(), cl.code).isEmpty()) {
        err << "quarnconvert: no profile with code " << cl.code << "\n";
        return 2;
    }
    // This run's changes go to a private copy, so the user's settings stay as they are.
    QTemporaryDir scratch;
    // The copy lives in scratch, which QTemporaryDir removes when runProfileMode returns.
    const QString settingsPath = scratch.filePath(QStringLiteral("settings.ini"));
    const QString source = cl.settingsFile.isEmpty() ? context.SettingsFile() : cl.settingsFile;
    if (!copySettingsFile(source, settingsPath)) {
        err << "quarnconvert: cannot read " << source << "\n";
        return 2;
    }
    // The context is switched to the copy before settings() is read, so ini and the output folder
    // written below refer to the copy.
    context.setSettingsFile(settingsPath);
    IniFile ini = context.settings();
    if (!cl.outputDir.isEmpty()) {
        // The folder is made absolute against the current directory, so a relative --output-dir
        // names the same folder for every task.
        ini.writeString(settings::Section, settings::OutPutDir,
                        QFileInfo(cl.outputDir).absoluteFilePath());
    }
    // The profile as a value, with this run's values in place of the stored ones.
    ConversionProfile profile = ProfileStore(context).profile(cl.code);
    // A notice from the store is printed as a warning, and the run goes on.
    if (!profile.notice.isEmpty()) {
        err << "quarnconvert: warning: " << profile.notice << "\n";
    }
    for (const auto& [key, value] : cl.overrides) {
        profile.override(key, value);
    }
    // --zoom is applied after every --set override.
    if (!cl.zoom.isEmpty()) {
        profile.override(ParaZoomKey, cl.zoom);
    }

    BatchService batch(linkedEngine(), ini);
    // jobs keeps each planned file's record alive until the run ends; taken is shared by every
    // plan call, made in row order.
    std::vector<std::unique_ptr<TlvFilesRecord>> jobs;
    QList<PlannedTask> tasks;
    QSet<QString> taken;
    int failures = 0;
    int lossy = 0;
    QMap<int, QString> cropShown; // each row's crop as --crop takes it, T,L,B,R
    for (int row = 0; row < cl.files.size(); ++row) {
        // Each file starts from a copy of cl.job, so trims, crop and set fields apply to all files
        // alike, until --crop auto replaces the crop for each file.
        auto job = std::make_unique<TlvFilesRecord>(cl.job);
        job->SourceFile = QFileInfo(cl.files[row]).absoluteFilePath();
        if (cl.autoCrop) {
            cropBlackBars(*job);
        }
        // The crop is recorded for every row, though it is printed only with --crop auto.
        cropShown[row] = QStringLiteral("%1,%2,%3,%4")
                             .arg(job->CropTop)
                             .arg(job->CropLeft)
                             .arg(job->CropBottom)
                             .arg(job->CropRight);
        try {
            // The first callback answers false to whatever it is given; the second prints each
            // warning that planning raises.
            tasks << batch.plan(
                row, *job, profile, taken, [](const QString&) { return false; },
                [&](const QString& warning) { err << "quarnconvert: " << warning << "\n"; });
        } catch (const BuildOptionsError& e) {
            // The profile's values do not work: no file would convert.
            err << "quarnconvert: " << e.what() << "\n";
            // This ends the run at once with status 1, and no further file is planned.
            return 1;
        } catch (const std::exception& e) {
            // Like the window's Add: a file that cannot be opened is left out, the rest go on.
            // The file is named once, as the user gave it.
            err << "quarnconvert: " << cl.files[row] << ": "
                << withoutSourceName(QString::fromUtf8(e.what()), job->SourceFile) << "; skipped\n";
            // A skipped file counts toward the exit status even when the other files convert.
            ++failures;
            continue;
        }
        jobs.push_back(std::move(job));
    }
    // Print mode writes one compact JSON line per planned task, adding "crop" under --crop auto,
    // and returns before anything starts; the status is 1 if any file was skipped.
    if (cl.printOptions) {
        for (const PlannedTask& t : tasks) {
            QJsonObject json = plannedTaskJson(t);
            if (cl.autoCrop) {
                json["crop"] = cropShown.value(t.row);
            }
            out << QJsonDocument(json).toJson(QJsonDocument::Compact) << "\n";
        }
        return failures ? 1 : 0;
    }

    // Every file was skipped, so there is nothing to run.
    if (tasks.isEmpty()) {
        return 1;
    }
    QEventLoop loop;
    // With several files at once the line follows the lowest one still converting.
    QObject::connect(&batch, &BatchService::rowProgress, [&](int row, int, const TProgressInfo& p) {
        // Only the followed row draws the line. "\r" rewrites it in place, and the trailing spaces
        // cover what a longer previous line left behind.
        if (!cl.quiet && row == batch.followedRow()) {
            err << "\r" << batchProgressLine(p, batch.estimate(row), int(batch.rows().size()))
                << "   ";
            err.flush();
        }
    });
    QObject::connect(
        &batch, &BatchService::rowEnded,
        [&](int row, TaskState state, const QString& error, const QString& output) {
            const bool finished = state == TaskState::Finished;
            if (!cl.quiet) {
                // Ends the progress line so the messages below start on lines of their own.
                err << "\n";
            }
            if (finished) {
                // Converted names alone go to stdout; every message goes to stderr.
                out << output << "\n";
                // A finished file with an error text was converted with losses.
                if (!error.isEmpty()) {
                    ++lossy;
                    err << "quarnconvert: warning: " << cl.files[row]
                        << " was converted with losses: " << error << "\n";
                }
            } else {
                ++failures;
                // A row that ended unfinished with no error text is reported as stopped.
                err << "quarnconvert: " << cl.files[row] << ": "
                    << (error.isEmpty()
                            ? QStringLiteral("stopped")
                            : withoutSourceName(error, QFileInfo(cl.files[row]).absoluteFilePath()))
                    << "\n";
            }
        });
    QObject::connect(&batch, &BatchService::rowChanged, [&](int row, const QString& text) {
        err << "quarnconvert: note: " << cl.files[row] << ": " << text << "\n";
    });
    QObject::connect(&batch, &BatchService::batchEnded, &loop, &QEventLoop::quit);
    // The handlers are installed after every connection is made and just before the batch starts.
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    QTimer stopWatch;
    bool stopped = false;
    QObject::connect(&stopWatch, &QTimer::timeout, [&] {
        // exchange(false) clears the flag as it reads it, so each signal caught leads to one stop
        // call, and a repeated Ctrl-C calls stop again.
        if (g_stopRequested.exchange(false)) {
            stopped = true;
            batch.stop(false);
        }
    });
    // The flag is polled every 10 ms.
    stopWatch.start(10);
    // A file gone since it was planned is left out like one that could not be opened.
    for (const BatchService::Refusal& r :
         batch.start(tasks, simultaneousTaskCount(cl.jobs, QThread::idealThreadCount(), tasks))) {
        err << "quarnconvert: " << cl.files[r.row] << ": " << r.reason << "; skipped\n";
        ++failures;
    }
    // No task was started, so the function returns without entering the loop.
    if (batch.lastPlan().isEmpty()) {
        return 1;
    }
    loop.exec();
    // A stopped run leaves through endStoppedRun instead of returning, and --strict plays no part
    // in its status.
    if (stopped) {
        // The stopped files' temporary outputs went with their task ends, before the batch end.
        out.flush();
        err.flush();
        endStoppedRun(failures ? 1 : 0);
    }
    // ?: binds more loosely than ||, so the status is 1 for any failure, or with --strict for any
    // lossy file; for example, three files with one converted with losses and no --strict give 0.
    return failures || (cl.strict && lossy) ? 1 : 0;
}

} // namespace quarn::cli
