/*
 * Gives the media tests an independent view of media files by running the ffmpeg and ffprobe
 * command-line tools and reading what they print. The tools print ffprobe's JSON, the summaries
 * that ffmpeg filters write to stderr, or raw PPM and YUV bytes on stdout. filmWithTracks builds a
 * multi-track Matroska fixture from generated sources and small side files. ffprobe turns a file
 * into a ProbedFile, taking each stream's start and duration from its packet timestamps, which
 * frameLumas reuses to learn the picture size. The other helpers reduce decoded pictures or filter
 * reports to single numbers. Calls share no state, and each one blocks on its own child process.
 */
#include "MediaCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <limits>

namespace quarn::test {

namespace {

// Blocks for up to 120 s (120000 ms), then returns whatever reached stdout, and copies stderr into
// *err only when err is given. Neither the exit code nor a timeout is reported, so every caller
// judges success by parsing what was printed.
QByteArray run(const QString& program, const QStringList& args, QByteArray* err = nullptr) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (err) {
        *err = p.readAllStandardError();
    }
    return p.readAllStandardOutput();
}

// ffprobe's JSON gives times such as "1.500000" as strings, so strings and numbers are both read.
// A missing or unparseable value yields 0.
double number(const QJsonValue& v) {
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

double rational(const QString& text) {
    const QStringList parts = text.split('/');
    if (parts.size() == 2 && parts[1].toDouble() != 0) {
        return parts[0].toDouble() / parts[1].toDouble();
    }
    return text.toDouble();
}

} // namespace

QString filmWithTracks(const QString& folder) {
    const QDir dir(folder);
    // Succeeds only when the file opens and every byte of the text is written.
    const auto write = [&dir](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    // The || chain stops at the first failed write, and the function then returns an empty path
    // without running ffmpeg.
    if (!write("en.srt", "1\n00:00:00,200 --> 00:00:01,000\nHello\n\n"
                         "2\n00:00:02,000 --> 00:00:02,800\nGoodbye\n") ||
        !write("es.srt", "1\n00:00:00,500 --> 00:00:01,200\nHola\n") ||
        !write("chapters.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
                               "title=Opening\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\n"
                               "END=3000\ntitle=Ending\n")) {
        return {};
    }
    const QString film = dir.filePath(QStringLiteral("film.mkv"));
    // The argument text is split on single spaces, so no argument inside it may contain a space.
    // That is why "title=A film" is appended as its own list element further down.
    QStringList args = QStringLiteral("-nostdin -v error -y -f lavfi -i testsrc=s=160x120:r=25:d=3 "
                                      "-f lavfi -i sine=f=440:d=3 -f lavfi -i sine=f=880:d=3")
                           .split(QLatin1Char(' '));
    // Input order sets the indices used by -map: 0 test picture, 1 440 Hz sine, 2 880 Hz sine, 3
    // English SRT, 4 Spanish SRT, 5 chapter metadata.
    args << "-i" << dir.filePath("en.srt") << "-i" << dir.filePath("es.srt") << "-i"
         << dir.filePath("chapters.txt");
    // Maps inputs 0–4 as streams and takes chapters only from input 5. -ac:a:1 2 makes the second
    // sound track stereo. The -disposition options clear the flags on a:0 and s:0, mark a:1
    // default and commentary, and mark s:1 forced.
    args << QStringLiteral(
                "-map 0 -map 1 -map 2 -map 3 -map 4 -map_chapters 5 -c:v mpeg4 -c:a aac "
                "-ac:a:1 2 -c:s srt -metadata:s:a:0 language=eng -metadata:s:a:0 title=Main "
                "-metadata:s:a:1 language=spa -metadata:s:a:1 title=Commentary "
                "-metadata:s:s:0 language=eng -metadata:s:s:1 language=spa -disposition:a:0 0 "
                "-disposition:a:1 default+comment -disposition:s:0 0 -disposition:s:1 forced")
                .split(QLatin1Char(' '))
         << "-metadata"
         << "title=A film" << film;
    QByteArray err;
    run("ffmpeg", args, &err);
    // With -v error ffmpeg writes nothing to stderr unless something failed, so any stderr text,
    // or a missing output file, yields an empty path.
    return QFileInfo::exists(film) && err.isEmpty() ? film : QString();
}

ProbedFile ffprobe(const QString& file) {
    ProbedFile result;
    QByteArray err;
    // -show_entries limits each packet record to its stream index and its pts, dts and duration
    // times, which is all the timing pass below reads.
    const QByteArray out =
        run("ffprobe",
            {"-v", "error", "-of", "json", "-show_format", "-show_streams", "-show_chapters",
             "-show_entries", "packet=stream_index,pts_time,dts_time,duration_time", file},
            &err);
    const QJsonDocument doc = QJsonDocument::fromJson(out);
    // Output that is not a JSON object, or has no "format" member, means ffprobe could not read
    // the file. ok then stays false and error holds the tool's stderr.
    if (!doc.isObject() || !doc.object().contains("format")) {
        result.error = QString::fromUtf8(err);
        return result;
    }
    const QJsonObject root = doc.object();
    const QJsonObject format = root["format"].toObject();
    result.ok = true;
    result.formatName = format["format_name"].toString();
    result.start = number(format["start_time"]);
    result.duration = number(format["duration"]);
    const QJsonObject tags = format["tags"].toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        // Keys are lower-cased so that tests can look up "title" however the container spells it.
        result.tags.insert(it.key().toLower(), it.value().toString());
    }
    // Maps ffprobe's own stream "index" to the stream's position in result.streams, so that
    // packets can be matched to streams by index.
    QMap<int, int> indexOf;
    for (const QJsonValue& v : root["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        ProbedStream ps;
        ps.type = s["codec_type"].toString();
        ps.codec = s["codec_name"].toString();
        ps.profile = s["profile"].toString();
        // -1 tells "no level reported" apart from a reported level of 0.
        ps.level = s.contains("level") ? s["level"].toInt() : -1;
        ps.width = s["width"].toInt();
        ps.height = s["height"].toInt();
        ps.sampleAspect = s["sample_aspect_ratio"].toString();
        ps.displayAspect = s["display_aspect_ratio"].toString();
        ps.frameRate = rational(s["r_frame_rate"].toString());
        ps.pixelFormat = s["pix_fmt"].toString();
        ps.colorTransfer = s["color_transfer"].toString();
        ps.colorPrimaries = s["color_primaries"].toString();
        ps.colorSpace = s["color_space"].toString();
        // ffprobe reports sample_rate as a string, hence toString() before toInt(). Streams
        // without a sample rate get 0.
        ps.sampleRate = s["sample_rate"].toString().toInt();
        ps.channels = s["channels"].toInt();
        ps.language = s["tags"].toObject()["language"].toString();
        ps.title = s["tags"].toObject()["title"].toString();
        ps.isDefault = s["disposition"].toObject()["default"].toInt() == 1;
        ps.isForced = s["disposition"].toObject()["forced"].toInt() == 1;
        indexOf.insert(s["index"].toInt(), result.streams.size());
        result.streams << ps;
    }
    for (const QJsonValue& v : root["chapters"].toArray()) {
        const QJsonObject c = v.toObject();
        result.chapters << ProbedFile::Chapter{number(c["start_time"]), number(c["end_time"]),
                                               c["tags"].toObject()["title"].toString()};
    }
    // Starting at +infinity and -infinity lets a stream's first packet set both bounds through min
    // and max.
    QVector<double> first(result.streams.size(), std::numeric_limits<double>::infinity());
    QVector<double> end(result.streams.size(), -std::numeric_limits<double>::infinity());
    for (const QJsonValue& v : root["packets"].toArray()) {
        const QJsonObject p = v.toObject();
        // Packets whose stream index never appeared among the streams are skipped.
        const int i = indexOf.value(p["stream_index"].toInt(), -1);
        if (i < 0) {
            continue;
        }
        // pts_time is preferred, with dts_time as the fallback. A packet with neither has no time
        // and is skipped without being counted.
        const QJsonValue ptsValue = p.contains("pts_time") ? p["pts_time"] : p["dts_time"];
        if (ptsValue.isUndefined()) {
            continue;
        }
        const double pts = number(ptsValue);
        first[i] = std::min(first[i], pts);
        // Taking the maximum of pts + duration, rather than the last packet's end, copes with
        // packets stored out of presentation order. A missing duration_time counts as 0. Example:
        // 75 packets at 0, 0.04, … 2.96, each 0.04 long, give start 0 and duration 3.0.
        end[i] = std::max(end[i], pts + number(p["duration_time"]));
        result.streams[i].packets++;
    }
    for (int i = 0; i < result.streams.size(); ++i) {
        // Streams with no timed packets keep start 0 and duration 0.
        if (result.streams[i].packets > 0) {
            result.streams[i].start = first[i];
            result.streams[i].duration = end[i] - first[i];
        }
    }
    return result;
}

// Walks a's dimensions and reads the same coordinates from b, so b must be at least as large as a.
// Black against white gives (255·3)/3 = 255, and identical images give 0.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Dividing by three values per pixel brings the sum back to a single channel's 0..255 range.
    return sum / (3.0 * a.width() * a.height());
}

double colourfulness(const QImage& image) {
    double sum = 0;
    // Samples every fourth column of every fourth row. A grey pixel (128,128,128) adds 0, and pure
    // red (255,0,0) adds 255 + 0 = 255.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QRgb p = image.pixel(x, y);
            sum += std::abs(qRed(p) - qGreen(p)) + std::abs(qGreen(p) - qBlue(p));
        }
    }
    // w·h/16 approximates the number of samples. For a 320x240 image it is exactly the 80·60 =
    // 4800 points visited.
    return sum / (image.width() * image.height() / 16.0);
}

QString ffmpegTool(const QStringList& args) {
    QByteArray err;
    // Prepends -nostdin (never wait on the terminal), -v error (print only errors) and -y
    // (overwrite), so the returned stderr text is empty when the tool reported nothing.
    run("ffmpeg", QStringList{"-nostdin", "-v", "error", "-y"} + args, &err);
    return QString::fromUtf8(err);
}

QStringList streamHashes(const QString& file) {
    const QString out = QString::fromUtf8(
        run("ffmpeg", {"-nostdin", "-v", "error", "-i", file, "-map", "0:v?", "-map", "0:a?", "-c",
                       "copy", "-f", "streamhash", "-hash", "md5", "-"}));
    // "0,v,MD5=…" per stream.
    QStringList hashes;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(',');
        // Lines that do not split into exactly three comma-separated fields are skipped. Each
        // accepted line becomes "<type>:<hex digest>", with the text after the first '=' of the
        // third field.
        if (parts.size() == 3) {
            hashes << parts[1] + QLatin1Char(':') + parts[2].section('=', 1);
        }
    }
    return hashes;
}

MeasuredLoudness measureLoudness(const QString& file) {
    QByteArray err;
    // ebur128 reports only at info level, hence -v info here. -f null discards the decoded output,
    // so only the stderr report matters.
    run("ffmpeg",
        {"-nostdin", "-nostats", "-hide_banner", "-v", "info", "-i", file, "-map", "0:a:0", "-af",
         "ebur128=peak=true", "-f", "null", "-"},
        &err);
    // The summary at the end: "I: -23.0 LUFS" and, under "True peak:", "Peak: -1.7 dBFS".
    const QString text = QString::fromUtf8(err);
    // The filter may print many progress lines, so only the text after the last "Summary:" is
    // searched.
    const qsizetype summary = text.lastIndexOf(QLatin1String("Summary:"));
    if (summary < 0) {
        return {};
    }
    const QString tail = text.mid(summary);
    const QRegularExpressionMatch i =
        QRegularExpression(QStringLiteral("I:\\s*(-?[0-9.]+|-inf) LUFS")).match(tail);
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("Peak:\\s*(-?[0-9.]+|-inf) dBFS")).match(tail);
    if (!i.hasMatch() || !peak.hasMatch()) {
        return {};
    }
    // "-inf" becomes -1e9, so that silence compares as a very low but finite figure.
    auto number = [](const QString& t) { return t == QLatin1String("-inf") ? -1e9 : t.toDouble(); };
    // The fields are given in the struct's order: ok, integrated, truePeak.
    return {true, number(i.captured(1)), number(peak.captured(1))};
}

Interlacing detectInterlacing(const QString& file) {
    QByteArray err;
    run("ffmpeg", {"-nostdin", "-v", "info", "-i", file, "-vf", "idet", "-f", "null", "-"}, &err);
    // idet also prints a "Single frame detection" line, and this pattern takes only the
    // multi-frame counts.
    const QRegularExpression multi(
        "Multi frame detection: TFF:\\s*(\\d+) BFF:\\s*(\\d+) Progressive:\\s*(\\d+) "
        "Undetermined:\\s*(\\d+)");
    const QRegularExpressionMatch m = multi.match(QString::fromUtf8(err));
    if (!m.hasMatch()) {
        // An empty Interlacing keeps the -1, -1 defaults that mean "could not run".
        return {};
    }
    Interlacing result;
    // Interlaced frames are the top-field-first plus bottom-field-first counts, and frames adds
    // the progressive and undetermined ones. Example: TFF 10, BFF 0, Progressive 60, Undetermined
    // 5 gives interlaced 10 and frames 75.
    result.interlaced = m.captured(1).toInt() + m.captured(2).toInt();
    result.frames = result.interlaced + m.captured(3).toInt() + m.captured(4).toInt();
    return result;
}

QImage decodeFrame(const QString& file, double seconds, const QString& filters) {
    QStringList args{"-v", "error"};
    // -ss placed before -i makes ffmpeg seek in the input. It is added only for a positive time,
    // so 0 decodes the very first frame.
    if (seconds > 0) {
        args << "-ss" << QString::number(seconds);
    }
    args << "-i" << file;
    if (!filters.isEmpty()) {
        args << "-vf" << filters;
    }
    // A single frame is written to stdout as one binary PPM image.
    args << "-frames:v"
         << "1"
         << "-f"
         << "image2pipe"
         << "-vcodec"
         << "ppm"
         << "-";
    const QByteArray ppm = run("ffmpeg", args);
    // The binary PPM is read here rather than by QImage, whose converters run on Qt's thread
    // pool (which the thread sanitizer cannot see into).
    const QList<QByteArray> header = ppm.left(64).split('\n');
    // The header is expected as "P6", "<w> <h>" and "255" on separate newline-ended lines. Any
    // other layout, or empty output, yields a null QImage.
    if (header.size() < 4 || header[0] != "P6" || header[2] != "255") {
        return {};
    }
    const QList<QByteArray> size = header[1].split(' ');
    const int w = size.value(0).toInt(), h = size.value(1).toInt();
    // The pixel data starts after the three header lines and their three newlines. "P6\n320
    // 240\n255\n" gives 2 + 7 + 3 + 3 = 15.
    const qsizetype offset = header[0].size() + header[1].size() + header[2].size() + 3;
    // Rejects a non-positive size, and output too short for 3 bytes per pixel, before any copy.
    if (w <= 0 || h <= 0 || ppm.size() < offset + qsizetype(3) * w * h) {
        return {};
    }
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        // Copies row by row because QImage pads each scanline to a 4-byte boundary, whereas PPM
        // rows are exactly 3·w bytes.
        memcpy(image.scanLine(y), ppm.constData() + offset + qsizetype(3) * w * y, size_t(3) * w);
    }
    return image;
}

QList<double> frameLumas(const QString& file, int frames) {
    QList<double> lumas;
    // The raw YUV stream carries no header, so the picture size is taken from ffprobe first.
    const ProbedFile probed = ffprobe(file);
    const ProbedStream* v = probed.first("video");
    if (!v || v->width <= 0 || v->height <= 0) {
        return lumas;
    }
    // Planar 4:2:0: the luma plane leads each frame.
    const QByteArray raw =
        run("ffmpeg", {"-v", "error", "-i", file, "-frames:v", QString::number(frames), "-f",
                       "rawvideo", "-pix_fmt", "yuv420p", "-"});
    const qsizetype lumaSize = qsizetype(v->width) * v->height;
    // One 4:2:0 frame holds the luma plane plus two chroma planes of ceil(w/2)·ceil(h/2) bytes
    // each. For 320x240 that is 76800 + 2·160·120 = 115200 bytes.
    const qsizetype frameSize =
        lumaSize + 2 * (qsizetype((v->width + 1) / 2) * ((v->height + 1) / 2));
    // Only whole frames are measured. A trailing partial frame is ignored, so fewer values than
    // `frames` come back when ffmpeg produced fewer.
    for (qsizetype at = 0; at + frameSize <= raw.size(); at += frameSize) {
        double sum = 0;
        for (qsizetype i = 0; i < lumaSize; ++i) {
            // The cast to uint8_t keeps bytes above 127 from being read as negative when char is
            // signed.
            sum += uint8_t(raw[at + i]);
        }
        lumas << sum / double(lumaSize);
    }
    return lumas;
}

double meanVolumeDb(const QString& file) {
    QByteArray err;
    run("ffmpeg",
        {"-v", "info", "-nostats", "-i", file, "-vn", "-af", "volumedetect", "-f", "null", "-"},
        &err);
    const QRegularExpressionMatch m =
        QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(QString::fromUtf8(err));
    // When no mean_volume line is found, NaN is returned so that callers can tell "unmeasured"
    // from a real level.
    return m.hasMatch() ? m.captured(1).toDouble() : std::nan("");
}

} // namespace quarn::test
