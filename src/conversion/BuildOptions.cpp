#include "conversion/BuildOptions.h"

#include "catalogue/ProfileRanges.h"
#include "conversion/TlvFilesRecord.h"
#include "media/TAVProbe.h"
#include "media/TrackChoice.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <numeric>
#include <utility>

namespace quarn {

namespace {

// Encoders the builder passes on by name; any other label leaves the container's default.
const QSet<QString>& knownVideoEncoders() {
    static const QSet<QString> names{
        "mpeg4",     "libxvid", "mpeg1video", "mpeg2video", "msmpeg4",   "msmpeg4v1",
        "msmpeg4v2", "huffyuv", "dvvideo",    "rawvideo",   "h263p",     "h263",
        "rv10",      "rv20",    "ljpeg",      "mjpeg",      "svq1",      "zlib",
        "wmv1",      "wmv2",    "libx264",    "libx265",    "libsvtav1", "libvpx-vp9",
    };
    return names;
}

// Containers the builder names explicitly; others follow the file's extension.
const QSet<QString>& passedContainers() {
    static const QSet<QString> names{"ipod", "3gp", "3g2", "avi",    "psp",
                                     "mov",  "vcd", "flv", "mpegts", "vob"};
    return names;
}

QString sizeText(int w, int h) {
    return QStringLiteral("%1x%2").arg(w).arg(h);
}
QString ratioText(int w, int h) {
    return QStringLiteral("%1:%2").arg(w).arg(h);
}

void appendFilter(QString& chain, const QString& filter) {
    if (!chain.isEmpty()) {
        chain += QLatin1Char(',');
    }
    chain += filter;
}

int even(int v) {
    return 2 * (v / 2);
}

// An encoder the profile's catalogue list does not offer ends the Start with its name, instead
// of a silent change to the container's default.
void refuseUnlisted(const QString& what, const QString& encoder, const QStringList& listed) {
    if (listed.isEmpty() || listed.contains(encoder)) {
        return;
    }
    throw BuildOptionsError(QCoreApplication::translate("quarn::BuildOptions",
                                                        "The %1 encoder \"%2\" is not one this "
                                                        "profile offers (%3)")
                                .arg(what, encoder, listed.join(QStringLiteral(", ")))
                                .toStdString());
}

// The audio options shared by the audio-only path and video profiles (channel, rate, bit
// rate, volume); `channelMustBePositive` differs between the two.
void audioValues(const ConversionProfile& p, TOutputOptions& out, bool channelMustBePositive) {
    const QString channel = p.value(QStringLiteral("paraChannel"), QStringLiteral("2"));
    if (channel != AsSource && isWholeNumber(channel) &&
        (!channelMustBePositive || channel.toInt() > 0)) {
        out.ac = channel.toInt();
    }
    const QString rate = p.value(QStringLiteral("paraSampleRate"), QStringLiteral("44100"));
    if (rate != AsSource && isWholeNumber(rate) && rate.toInt() > 0) {
        out.ar = rate.toInt();
    }
    const QString bitRate = p.value(QStringLiteral("paraAudioBitRate"), QStringLiteral("128"));
    if (bitRate != AsSource) {
        // Worked on the decimal text: a binary double would turn 64.1 into 64099.
        const auto bps = thousandths(bitRate);
        if (bps && *bps > 0) {
            out.ab = *bps;
        }
    }
    // Loudness normalisation, before the volume (which applies on top).
    const QString loudness = p.value(ParaLoudnessKey, QString()).trimmed();
    if (!loudness.isEmpty()) {
        out.loudness = loudness.toInt();
    }
    // A missing volume leaves the level unchanged (256 stands for 100 %).
    const QString volume = p.value(QStringLiteral("paraVolume"), QStringLiteral("256"));
    if (volume != QLatin1String("256")) {
        if (!isWholeNumber(volume)) {
            throw BuildOptionsError(
                QCoreApplication::translate("quarn::BuildOptions", "Invalid volume value \"%1\"")
                    .arg(volume)
                    .toStdString());
        }
        out.vol = volume.toInt();
    }
}

void audioOnly(const ConversionProfile& p, TOutputOptions& out, TInputOptions& in) {
    out.acodec = p.value(QStringLiteral("paraAudioEncoder"), QStringLiteral("libfaac"));
    refuseUnlisted(QCoreApplication::translate("quarn::BuildOptions", "audio"), out.acodec,
                   p.audioEncoders);
    audioValues(p, out, true);
    in.ExtOptions = QStringLiteral("vn=1");
    out.vn = true;
    out.sn = true;
}

void discTarget(const ConversionProfile& p, TOutputOptions& out) {
    const QString format = p.format.toLower();
    const QString size = p.value(QStringLiteral("paraVideoSize"), QStringLiteral("null"));
    struct Row {
        const char* keyword;
        const char* target;
        TTargetNorm norm;
        const char* wide; // frame size that means 16:9, or nullptr
    };
    static const Row rows[] = {
        {"ntsc-dvd", "dvd", TTargetNorm::NTSC, "720x480"},
        {"pal-dvd", "dvd", TTargetNorm::PAL, "720x576"},
        {"ntsc-vcd", "vcd", TTargetNorm::NTSC, nullptr},
        {"pal-vcd", "vcd", TTargetNorm::PAL, nullptr},
        {"ntsc-svcd", "svcd", TTargetNorm::NTSC, nullptr},
        {"pal-svcd", "svcd", TTargetNorm::PAL, nullptr},
    };
    for (const Row& r : rows) {
        if (format == QLatin1String(r.keyword)) {
            out.target = QLatin1String(r.target);
            out.norm = r.norm;
            out.aspect = r.wide && size == QLatin1String(r.wide) ? QStringLiteral("16:9")
                                                                 : QStringLiteral("4:3");
            return;
        }
    }
}

// The desktop speed of the newer encoders: what the ffmpeg tool's users pick for a film.
const QString* desktopPreset(const QString& encoder) {
    static const QMap<QString, QString> presets{
        {QStringLiteral("libx265"), QStringLiteral("libx265-medium")},
        {QStringLiteral("libsvtav1"), QStringLiteral("libsvtav1-desktop")},
        {QStringLiteral("libvpx-vp9"), QStringLiteral("libvpx-vp9-good")},
    };
    const auto it = presets.constFind(encoder);
    return it == presets.constEnd() ? nullptr : &*it;
}

void constantQuality(const ConversionProfile& p, TOutputOptions& out) {
    const QString quality = p.value(ParaVideoQualityKey, QString()).trimmed();
    if (quality.isEmpty()) {
        return;
    }
    const int max = qualityScaleMax(out.vcodec);
    if (max >= 0) {
        if (!isNumber(quality) || quality.toDouble() < 0 || quality.toDouble() > max) {
            throw BuildOptionsError(
                QCoreApplication::translate(
                    "quarn::BuildOptions",
                    "%1=%2 is out of range: the quality of %3 goes from 0 to %4.")
                    .arg(ParaVideoQualityKey, quality, out.vcodec)
                    .arg(max)
                    .toStdString());
        }
        out.crf = quality;
        out.vb = -1;
        return;
    }
    throw BuildOptionsError(
        QCoreApplication::translate("quarn::BuildOptions",
                                    "%1=%2: the encoder %3 has no constant quality; leave the "
                                    "quality empty to use the bit rate.")
            .arg(ParaVideoQualityKey, quality,
                 out.vcodec.isEmpty() ? QCoreApplication::translate("quarn::BuildOptions", "chosen")
                                      : out.vcodec)
            .toStdString());
}

// paraTargetSize: the video bit rate that fills the size over the converted length (the trim's,
// when trimmed) beside the sound, reached by two passes.
void targetSize(const ConversionProfile& p, const TlvFilesRecord& job, const ProbeFacts& src,
                TOutputOptions& out) {
    const QString size = p.value(ParaTargetSizeKey, QString()).trimmed();
    if (size.isEmpty() || out.vn) {
        return;
    }
    const auto refuse = [&size](const QString& why) {
        throw BuildOptionsError(
            QStringLiteral("%1=%2: %3").arg(ParaTargetSizeKey, size, why).toStdString());
    };
    if (!isNumber(size) || size.toDouble() <= 0) {
        refuse(QCoreApplication::translate("quarn::BuildOptions",
                                           "the target size is a number of MB."));
    }
    if (!reachesTargetSize(out.vcodec)) {
        refuse(
            QCoreApplication::translate("quarn::BuildOptions",
                                        "a target size is reached with H264 or H265, not with %1.")
                .arg(out.vcodec == KeepOriginal
                         ? QCoreApplication::translate("quarn::BuildOptions", "Keep original")
                         : out.vcodec));
    }
    if (!out.crf.isEmpty()) {
        refuse(QCoreApplication::translate("quarn::BuildOptions",
                                           "choose either a quality or a target size."));
    }
    const int64_t length =
        job.TrimLength > 0 ? job.TrimLength : std::max<int64_t>(0, src.duration - job.TrimStart);
    // The sound as it will be written: each kept track at the profile's bit rate, or at the
    // source's when it is kept as it is.
    int64_t audio = 0;
    if (!out.an && src.audioStreamCount > 0) {
        const int64_t perTrack = out.acodec == KeepOriginal ? std::max<int64_t>(0, src.audioBitRate)
                                 : out.ab > 0               ? out.ab
                                                            : 128000;
        // The tracks the row's choice keeps (Matroska holds them all by default).
        audio = perTrack *
                tickedTracks(job.audioTracks, TrackKind::Audio, src.audioStreamCount).count(true);
    }
    const int64_t video = targetVideoBitRate(int64_t(size.toDouble() * 1e6), length, audio);
    if (video < 16000) {
        refuse(QCoreApplication::translate(
                   "quarn::BuildOptions",
                   "%1 MB cannot hold %2 s of this file (its sound alone needs most of it).")
                   .arg(size)
                   .arg(double(length) / 1e6, 0, 'f', 1));
    }
    out.vb = video;
    out.passes = 2;
}

void videoEncoder(const ConversionProfile& p, const QString& encoder, TOutputOptions& out) {
    refuseUnlisted(QCoreApplication::translate("quarn::BuildOptions", "video"), encoder,
                   p.videoEncoders);
    if (encoder == KeepOriginal) {
        out.vcodec = encoder;
        return;
    }
    if (!knownVideoEncoders().contains(encoder)) {
        return;
    }
    out.vcodec = encoder;
    if (const QString* preset = desktopPreset(encoder)) {
        out.vpre = *preset;
        return;
    }
    if (encoder == QLatin1String("mpeg2video")) {
        // MPEG-2 means the DVD target unless the profile named a disc already (an SVCD
        // profile must stay SVCD).
        if (out.target.isEmpty()) {
            out.target = QStringLiteral("dvd");
        }
    } else if (encoder == QLatin1String("libx264")) {
        const QString format = p.format.toLower();
        if (format == QLatin1String("psp")) {
            out.vpre = QStringLiteral("libx264-psp");
        } else if (format == QLatin1String("ipod")) {
            out.vpre = QStringLiteral("libx264-ipod");
        } else if (format == QLatin1String("ps3")) {
            out.vpre = QStringLiteral("libx264-ps3");
        } else {
            out.vpre = QStringLiteral("libx264-mp4");
        }
    }
}

// The output size from paraVideoSize; may ask the size question.
void outputSize(const ConversionProfile& p, const QString& vcodec, const ProbeFacts& src,
                const SizeQuestion& ask, int& wo, int& ho) {
    wo = src.width;
    ho = src.height;
    const QString size = p.value(QStringLiteral("paraVideoSize"), QStringLiteral("null"));
    if (size == AsSource) {
        return;
    }
    if (const std::optional<FrameSizeParts> parts = splitFrameSize(size)) {
        // A side that is no number keeps the source's.
        wo = parts->width.value_or(src.width);
        ho = parts->height.value_or(src.height);
        static const QString h263Sizes = QStringLiteral("704x576,352x288,176x144,160x120,128x96");
        if (vcodec == QLatin1String("h263") && !h263Sizes.contains(size)) {
            if (wo > 352) {
                wo = 704;
                ho = 576;
            } else if (wo > 176) {
                wo = 352;
                ho = 288;
            }
        }
        return;
    }
    if (ask && ask(SizeQuestionText)) {
        wo = 320;
        ho = 240;
    }
}

// The width of a wo x ho output frame as a player shows it, in square pixels. DV frames are
// shown 4:3 whatever their size (their other shape, 16:9, is never asked for here); other
// outputs keep square pixels.
int shownWidth(const QString& vcodec, int wo, int ho) {
    return vcodec == QLatin1String("dvvideo") ? int(std::lround(ho * 4.0 / 3.0)) : wo;
}

// Whether the picture is deinterlaced: paraDeinterlace; Auto leaves the fields of an output
// that is itself interlaced (the DVD and SVCD targets, DV) as they are.
int deinterlace(const ConversionProfile& p, const TOutputOptions& out) {
    const QString choice = p.value(ParaDeinterlaceKey, DeinterlaceEntries[0]);
    if (choice == DeinterlaceEntries[1]) {
        return 1;
    }
    if (choice == DeinterlaceEntries[2]) {
        return 0;
    }
    const bool interlacedOutput = out.target == QLatin1String("dvd") ||
                                  out.target == QLatin1String("svcd") ||
                                  out.vcodec == QLatin1String("dvvideo");
    return interlacedOutput ? 0 : 2;
}

// `pixels` stored pixels of sar's shape, as wide as shown in square pixels.
int shownPixels(int pixels, const ProbeFacts& src) {
    return int(std::lround(double(pixels) * src.sarNum / src.sarDen));
}

void zoom(const TlvFilesRecord& job, const ProbeFacts& src, int wo, int ho, TOutputOptions& out,
          QString& chain) {
    const int ws = src.width;
    const int hs = src.height;
    // The picture after the job's crop, and its width as shown (a DVD's 720 pixels of 64:45
    // shape are 1024 square pixels wide).
    const int wc = ws - job.CropLeft - job.CropRight;
    const int hc = hs - job.CropTop - job.CropBottom;
    const int wcShown = shownPixels(wc, src);
    const bool cropped =
        job.CropTop > 0 || job.CropBottom > 0 || job.CropLeft > 0 || job.CropRight > 0;
    out.croptop = out.cropbottom = out.cropleft = out.cropright = 0;
    if (job.ZoomMode == QLatin1String("full")) {
        if (cropped) {
            out.croptop = job.CropTop;
            out.cropbottom = job.CropBottom;
            out.cropleft = job.CropLeft;
            out.cropright = job.CropRight;
        }
        out.s = sizeText(wo, ho);
        out.aspect = ratioText(wo, ho);
    } else if (job.ZoomMode == QLatin1String("lbox")) {
        // The bars keep the shape of the picture as it is shown after the crop, measured on
        // the frame as it is shown: wd x ho square pixels.
        const int wd = shownWidth(out.vcodec, wo, ho);
        LetterBox bars = letterBoxBars(wcShown, hc, wd, ho);
        bars.left = bars.right = even(bars.left * wo / wd);
        const int wi = wo - bars.left - bars.right;
        const int hi = ho - bars.top - bars.bottom;
        // The picture's shape as shown: wi pixels of wd / wo width each, hi rows.
        const int g = wd == wo ? 1 : std::gcd(wi * wd, hi * wo);
        out.aspect = wd == wo ? ratioText(wi, hi) : ratioText(wi * wd / g, hi * wo / g);
        const QString pad =
            QStringLiteral("pad=%1:%2:%3:%4").arg(wo).arg(ho).arg(bars.left).arg(bars.top);
        if (cropped) {
            // libavfilter's crop takes width:height:x:y.
            appendFilter(chain, QStringLiteral("crop=%1:%2:%3:%4")
                                    .arg(wc)
                                    .arg(hc)
                                    .arg(job.CropLeft)
                                    .arg(job.CropTop));
            appendFilter(chain, QStringLiteral("scale=%1:%2").arg(wi).arg(hi));
            // libavfilter's scale keeps the display shape by changing the pixel shape, so the
            // cropped picture scaled to Wi x Hi would carry the shape `aspect` gave the whole
            // frame before the crop. The aspect is meant for the picture as scaled: set it
            // again right here, before the bars.
            appendFilter(chain, QStringLiteral("setdar=%1/%2").arg(wi).arg(hi));
        } else {
            out.s = sizeText(wi, hi);
        }
        appendFilter(chain, pad);
    } else if (job.ZoomMode == QLatin1String("pan")) {
        // The cropped picture's shape as shown chooses the pair of edges; both edges of the
        // pair are cut by the same even amount of stored pixels, measured on the whole frame
        // so that exactly 4:3 remains as shown (the other pair is not cut), and never less
        // than the job's own left (top) margin.
        const double ratio = hc > 0 ? double(wcShown) / double(hc) : 0.0;
        constexpr double fourThirds = 4.0 / 3.0;
        const double pixelShape = double(src.sarNum) / src.sarDen;
        if (ratio > fourThirds) {
            const int cut = (ws - int(std::lround(hs * fourThirds / pixelShape))) / 2;
            out.cropleft = out.cropright = even(std::max(cut, job.CropLeft));
        } else if (ratio < fourThirds && hc > 0) {
            const int cut = (hs - int(std::lround(ws * pixelShape / fourThirds))) / 2;
            out.croptop = out.cropbottom = even(std::max(cut, job.CropTop));
        }
        out.s = sizeText(wo, ho);
        out.aspect = ratioText(wo, ho);
    } else if (job.ZoomMode == QLatin1String("center")) {
        // The picture keeps its size as shown (shrunk only when it does not fit) and sits
        // centred on a black canvas of the output size.
        const int wsShown = shownPixels(ws, src);
        const double k = std::min({1.0, double(wo) / wsShown, double(ho) / hs});
        const int wi = std::max(2, even(int(wsShown * k)));
        const int hi = std::max(2, even(int(hs * k)));
        out.s = sizeText(wi, hi);
        out.aspect = ratioText(wi, hi);
        appendFilter(chain, QStringLiteral("pad=%1:%2:%3:%4:black")
                                .arg(wo)
                                .arg(ho)
                                .arg(even((wo - wi) / 2))
                                .arg(even((ho - hi) / 2)));
    }
}

// The picture's values: bit rate or quality, frame rate, size, deinterlacing, zoom and crop.
void pictureValues(const ConversionProfile& p, const TlvFilesRecord& job, const ProbeFacts& src,
                   const SizeQuestion& ask, TOutputOptions& out) {
    const QString vb = p.value(QStringLiteral("paraVideoBitRate"), QStringLiteral("512"));
    if (vb != AsSource && isWholeNumber(vb)) {
        if (vb.toLongLong() > 0) {
            out.vb = vb.toLongLong() * 1000;
        }
    } else {
        out.vb = src.videoBitRate;
    }
    constantQuality(p, out);
    const QString rate = p.value(QStringLiteral("paraFrameRate"), QStringLiteral("29.97"));
    if (rate != AsSource && isNumber(rate) && rate.toDouble() > 0) {
        out.r = rate;
    }
    int wo = 0;
    int ho = 0;
    outputSize(p, out.vcodec, src, ask, wo, ho);
    out.deint = deinterlace(p, out);
    // 5. Zoom, 6. filter chain.
    QString chain;
    zoom(job, src, wo, ho, out, chain);
    if (!chain.isEmpty()) {
        appendFilter(out.vf, chain);
    }
}

} // namespace

int64_t targetVideoBitRate(int64_t bytes, int64_t micros, int64_t audioBitsPerSecond) {
    if (bytes <= 0 || micros <= 0) {
        return 0;
    }
    const double seconds = double(micros) / 1e6;
    const double bits = double(bytes) * 8.0 * 0.99 - double(audioBitsPerSecond) * seconds;
    return bits > 0 ? int64_t(bits / seconds) : 0;
}

LetterBox letterBoxBars(int ws, int hs, int wo, int ho) {
    LetterBox bars;
    if (wo <= 0 || ho <= 0 || ws <= 0 || hs <= 0 || (wo == ws && ho == hs)) {
        return bars;
    }
    const double rw = double(ws) / wo;
    const double rh = double(hs) / ho;
    if (rw > rh) {
        const int h = int(hs / rw);
        bars.top = bars.bottom = 2 * ((ho - 2 * (h / 2)) / 4);
    } else if (rw < rh) {
        const int w = int(ws / rh);
        bars.left = bars.right = 2 * ((wo - 2 * (w / 2)) / 4);
    }
    return bars;
}

ProbeFacts probeFacts(const TAVProbe& probe) {
    ProbeFacts f;
    f.videoStreamCount = probe.VideoStreamCount();
    if (f.videoStreamCount > 0) {
        const TVideoStreamInfo v = probe.VideoStreamInfo(probe.DefaultVideoStream());
        f.width = v.Width;
        f.height = v.Height;
        f.videoBitRate = v.BitRate;
        // The pixel shape from the display aspect: stored width x sar : height.
        if (v.Width > 0 && v.Height > 0 && v.DisplayAspectNum > 0 && v.DisplayAspectDen > 0) {
            const int64_t num = int64_t(v.DisplayAspectNum) * v.Height;
            const int64_t den = int64_t(v.DisplayAspectDen) * v.Width;
            const int64_t g = std::gcd(num, den);
            f.sarNum = int(num / g);
            f.sarDen = int(den / g);
        }
        if (v.Sideways) {
            std::swap(f.width, f.height);
            std::swap(f.sarNum, f.sarDen);
        }
    }
    f.duration = std::max<int64_t>(0, probe.FileStreamInfo().Duration);
    f.audioStreamCount = probe.AudioStreamCount();
    if (f.audioStreamCount > 0) {
        f.audioBitRate = probe.AudioStreamInfo(probe.DefaultAudioStream()).BitRate;
    }
    return f;
}

void BuildOptions(const ConversionProfile& p, const TlvFilesRecord& job, const ProbeFacts& src,
                  TOutputOptions& out, TInputOptions& in, const SizeQuestion& ask) {
    // 0. Values no encoder takes end here, with the key and its range named.
    for (auto it = p.para.constBegin(); it != p.para.constEnd(); ++it) {
        const QString problem = profileValueProblem(it.key(), it.value());
        if (!problem.isEmpty()) {
            throw BuildOptionsError(problem.toStdString());
        }
    }
    // 1. Disc targets.
    discTarget(p, out);
    // 2. Video or not.
    const QString encoder = p.value(QStringLiteral("paraVideoEncoder"), QString());
    if (encoder.trimmed().isEmpty()) {
        audioOnly(p, out, in);
        return;
    }
    // 3. Video encoder.
    videoEncoder(p, encoder, out);
    // 4. Video values.
    if (src.videoStreamCount < 1) {
        out.vn = true;
    } else {
        if (passedContainers().contains(p.format.toLower())) {
            out.f = p.format;
        }
        // A picture kept as it is keeps the source's size, rates, zoom and crop.
        if (out.vcodec != KeepOriginal) {
            pictureValues(p, job, src, ask, out);
        }
    }
    // 7. Audio of a video profile.
    QString acodec = p.value(QStringLiteral("paraAudioEncoder"), QString());
    if (acodec == QLatin1String("libamr_nb")) {
        acodec = QStringLiteral("libopencore_amrnb");
    }
    if (!acodec.trimmed().isEmpty()) {
        refuseUnlisted(QCoreApplication::translate("quarn::BuildOptions", "audio"), acodec,
                       p.audioEncoders);
    }
    out.acodec = acodec;
    if (acodec.trimmed().isEmpty()) {
        out.an = true;
    }
    audioValues(p, out, false);
    // 8. The target size, once the sound's share is known.
    targetSize(p, job, src, out);
}

} // namespace quarn
