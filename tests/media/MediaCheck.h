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
    QString sampleAspect, displayAspect; // "1:1", "4:3"
    double frameRate = 0;                // r_frame_rate
    int sampleRate = 0, channels = 0;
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

// The first video frame (or the frame at `seconds`) decoded by the ffmpeg tool, as RGB888.
QImage decodeFrame(const QString& file, double seconds = 0);

// The mean luma (0..255, as stored, without range conversion) of each of the first `frames`
// video frames, decoded by the ffmpeg tool.
QList<double> frameLumas(const QString& file, int frames);

// Mean volume in dB of the file's audio, measured by ffmpeg's volumedetect filter; NaN when
// it cannot be measured.
double meanVolumeDb(const QString& file);

} // namespace quarn::test
