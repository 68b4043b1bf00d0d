// Independent checks of media files for the media tests: the ffprobe and ffmpeg tools run
// through QProcess, their answers parsed with QJsonDocument. Nothing here uses the engine
// under test.
#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace quarn::test {

struct ProbedStream {
    QString type;  // "video", "audio", ...
    QString codec; // codec_name
    QString profile;
    int level = -1;
    int width = 0, height = 0;
    QString sampleAspect, displayAspect;               // "1:1", "4:3"
    double frameRate = 0;                              // r_frame_rate
    QString pixelFormat;                               // "yuv420p"
    QString colorTransfer, colorPrimaries, colorSpace; // "bt709"; empty when not told
    int sampleRate = 0, channels = 0;
    QString language, title; // tags
    bool isDefault = false, isForced = false;
    // From the packets: first timestamp, and end of the last packet minus the first timestamp.
    double start = 0, duration = 0;
    int packets = 0;
};

struct ProbedFile {
    bool ok = false;
    QString error;
    QString formatName; // e.g. "matroska,webm"
    double start = 0;   // the container's start time
    double duration = 0;
    QMap<QString, QString> tags; // container tags, keys in lower case
    QList<ProbedStream> streams;
    struct Chapter {
        double start = 0, end = 0;
        QString title;
    };
    QList<Chapter> chapters;
    QList<const ProbedStream*> all(const QString& type) const {
        QList<const ProbedStream*> found;
        for (const ProbedStream& s : streams) {
            if (s.type == type) {
                found << &s;
            }
        }
        return found;
    }

    const ProbedStream* first(const QString& type) const {
        for (const ProbedStream& s : streams) {
            if (s.type == type) {
                return &s;
            }
        }
        return nullptr;
    }
};

ProbedFile ffprobe(const QString& file);

// A film made with the ffmpeg tool in `folder`: 3 s of picture; sound in English ("Main", mono)
// and Spanish ("Commentary", stereo, flagged as the default track); English ("Hello" at
// 0.2–1.0 s, "Goodbye" at 2.0–2.8 s) and Spanish text subtitles (the Spanish one forced);
// chapters "Opening" (0–1.5 s) and "Ending" (1.5–3 s); the title "A film". Its path, empty when
// it could not be made.
QString filmWithTracks(const QString& folder);

// The first video frame (or the frame at `seconds`) decoded by the ffmpeg tool, as RGB888;
// `filters` (a -vf chain) are applied after the tool has turned the picture upright.
QImage decodeFrame(const QString& file, double seconds = 0, const QString& filters = {});

// Runs the ffmpeg tool with `args` (quiet, overwriting); what it said on failure, else empty.
QString ffmpegTool(const QStringList& args);

// The MD5 of each picture and sound stream's packets, in stream order ("v:<md5>", "a:<md5>"),
// as ffmpeg's streamhash muxer computes them on a stream copy; empty when it could not run.
QStringList streamHashes(const QString& file);

// The first sound track's EBU R128 figures as the ffmpeg tool's ebur128 filter sums them up;
// `ok` false when the tool could not measure the file.
struct MeasuredLoudness {
    bool ok = false;
    double integrated = 0; // LUFS
    double truePeak = 0;   // dBTP
};
MeasuredLoudness measureLoudness(const QString& file);

// The frames ffmpeg's idet filter finds interlaced (top or bottom field first, by its
// multi-frame detection) and the frames it looked at; -1, -1 when it could not run.
struct Interlacing {
    int interlaced = -1;
    int frames = -1;
};
Interlacing detectInterlacing(const QString& file);

// The mean absolute difference of two pictures of one size, over every channel of every pixel
// (0..255).
double meanDifference(const QImage& a, const QImage& b);

// Mean distance between the colour channels of every fourth pixel of every fourth row: near
// zero for a grey picture, tens for a colourful one.
double colourfulness(const QImage& image);

// The mean luma (0..255, as stored, without range conversion) of each of the first `frames`
// video frames, decoded by the ffmpeg tool.
QList<double> frameLumas(const QString& file, int frames);

// Mean volume in dB of the file's audio, measured by ffmpeg's volumedetect filter; NaN when
// it cannot be measured.
double meanVolumeDb(const QString& file);

} // namespace quarn::test
