// The tracks of a source in the output: every sound track (each converted, with its language,
// title and flags), the subtitles (copied, or converted to the container's text format; bitmap
// ones copied where the container takes them) and the chapters where the container holds them;
// one sound track, the default one, where it holds one; the user's choice of tracks honoured;
// a text subtitle drawn into the picture. Sources made by the ffmpeg tool and by mkvmerge.
// Checked with ffprobe and the ffmpeg tool's decoding.
#include "Fixtures.h"
#include "MediaCheck.h"
#include "TempDir.h"

#include "media/SingleConversion.h"
#include "media/TrackChoice.h"
#include "media/ffwrap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace quarn;

namespace {

// Writes a Matroska file of one DVD (bitmap) subtitle track: a white bar at 0.5–1.0 s and at
// 2.0–2.5 s, encoded with libavcodec's own encoder (no tool makes pictures of text).
bool writeBitmapSubtitles(const QString& file) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    ff::CodecContextPtr enc(avcodec_alloc_context3(codec));
    enc->time_base = {1, 1000};
    enc->width = 160;
    enc->height = 120;
    if (avcodec_open2(enc.get(), codec, nullptr) < 0) {
        return false;
    }
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "matroska", file.toUtf8().constData()) < 0) {
        return false;
    }
    ff::OutputFormatPtr oc(raw);
    AVStream* st = avformat_new_stream(oc.get(), nullptr);
    avcodec_parameters_from_context(st->codecpar, enc.get());
    av_dict_set(&st->metadata, "language", "fre", 0);
    if (avio_open(&oc->pb, file.toUtf8().constData(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(oc.get(), nullptr) < 0) {
        return false;
    }
    std::vector<uint8_t> pixels(120 * 16, 1);
    uint32_t palette[4] = {0x00000000, 0xffffffff, 0xff000000, 0xff808080};
    for (const int64_t startMs : {500, 2000}) {
        AVSubtitleRect rect{};
        rect.type = SUBTITLE_BITMAP;
        rect.x = 20, rect.y = 96, rect.w = 120, rect.h = 16, rect.nb_colors = 4;
        rect.data[0] = pixels.data();
        rect.linesize[0] = 120;
        rect.data[1] = reinterpret_cast<uint8_t*>(palette);
        AVSubtitleRect* rects[] = {&rect};
        AVSubtitle sub{};
        sub.end_display_time = 500;
        sub.num_rects = 1;
        sub.rects = rects;
        sub.pts = startMs * 1000;
        std::vector<uint8_t> buffer(1 << 16);
        const int size =
            avcodec_encode_subtitle(enc.get(), buffer.data(), int(buffer.size()), &sub);
        ff::PacketPtr packet = ff::makePacket();
        if (size <= 0 || av_new_packet(packet.get(), size) < 0) {
            return false;
        }
        std::copy_n(buffer.data(), size, packet->data);
        packet->pts = packet->dts = av_rescale_q(startMs, {1, 1000}, st->time_base);
        packet->duration = av_rescale_q(500, {1, 1000}, st->time_base);
        if (av_interleaved_write_frame(oc.get(), packet.get()) < 0) {
            return false;
        }
    }
    return av_write_trailer(oc.get()) == 0;
}

// The film of filmWithTracks (MediaCheck.h), made once.
class Tracks : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new test::TempDir;
        source = test::filmWithTracks(dir->path());
        ASSERT_FALSE(source.isEmpty());
        // The same film as mkvmerge writes it (its own lacing, cues, flags and language
        // elements), and the film with a French bitmap subtitle track added.
        merged = dir->file("film-mkvmerge.mkv");
        ASSERT_EQ(QProcess::execute("mkvmerge", {"-q", "-o", merged, source}), 0);
        const QString bitmap = dir->file("bitmap-only.mkv");
        ASSERT_TRUE(writeBitmapSubtitles(bitmap));
        withBitmaps = dir->file("film-bitmap.mkv");
        ASSERT_EQ(QProcess::execute("mkvmerge",
                                    {"-q", "-o", withBitmaps, "--no-subtitles", source, bitmap}),
                  0);
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static test::ProbedFile convert(const QString& from, const QString& name, const char* acodec,
                                    const QString& audioTracks = {},
                                    const QString& subtitleTracks = {}) {
        SingleConversion conversion;
        TInputOptions in;
        in.FileName = from;
        TOutputOptions out;
        out.FileName = dir->file(name);
        out.vcodec = "mpeg4";
        out.vn = name.endsWith(".mp3");
        out.acodec = acodec;
        out.audioTracks = audioTracks;
        out.subtitleTracks = subtitleTracks;
        const TTerminateInfo end = conversion.run(in, out);
        EXPECT_TRUE(end.Finished) << end.ErrorText.toStdString();
        return test::ffprobe(out.FileName);
    }

    static inline test::TempDir* dir = nullptr;
    static inline QString source, merged, withBitmaps;
};

QStringList languages(const QList<const test::ProbedStream*>& streams) {
    QStringList found;
    for (const test::ProbedStream* s : streams) {
        found << s->language;
    }
    return found;
}

TEST_F(Tracks, SeveralTrackContainersKeepEverySoundTrackSubtitleAndChapter) {
    const struct {
        const char* name;
        const char* acodec;
        const char* subtitleCodec;
    } containers[] = {{"out.mkv", "aac", "subrip"}, {"out.mp4", "aac", "mov_text"}};
    for (const QString& from : {source, merged})
        for (const auto& c : containers) {
            SCOPED_TRACE(QFileInfo(from).fileName().toStdString() + " -> " + c.name);
            const test::ProbedFile f = convert(from, c.name, c.acodec);
            ASSERT_TRUE(f.ok) << f.error.toStdString();
            EXPECT_EQ(f.all("video").size(), 1);
            const auto audio = f.all("audio");
            ASSERT_EQ(audio.size(), 2);
            EXPECT_EQ(languages(audio), QStringList({"eng", "spa"}));
            EXPECT_EQ(audio[0]->codec, "aac");
            if (QString(c.name).endsWith(".mkv")) { // MP4 keeps no track titles
                EXPECT_EQ(audio[0]->title, "Main");
                EXPECT_EQ(audio[1]->title, "Commentary");
            }
            EXPECT_TRUE(audio[1]->isDefault);
            EXPECT_NEAR(audio[1]->duration, 3.0, 0.2);
            const auto subtitles = f.all("subtitle");
            ASSERT_EQ(subtitles.size(), 2);
            EXPECT_EQ(languages(subtitles), QStringList({"eng", "spa"}));
            EXPECT_EQ(subtitles[0]->codec, c.subtitleCodec);
            if (QString(c.name).endsWith(".mkv")) {
                // In step with the picture (within a frame: the picture keeps the frame rate's
                // grid). MP4 fills the gaps between texts with empty samples.
                EXPECT_EQ(subtitles[0]->packets, 2);
                EXPECT_NEAR(subtitles[0]->start - f.all("video")[0]->start, 0.2, 0.04);
            } else {
                EXPECT_GE(subtitles[0]->packets, 2);
            }
            EXPECT_TRUE(subtitles[1]->isForced);
            ASSERT_EQ(f.chapters.size(), 2);
            EXPECT_EQ(f.chapters[0].title, "Opening");
            EXPECT_EQ(f.chapters[1].title, "Ending");
            EXPECT_NEAR(f.chapters[1].start, 1.5, 0.01);
            EXPECT_NEAR(f.chapters[1].end, 3.0, 0.01);
            EXPECT_EQ(f.tags.value("title"), "A film");
        }
}

// A bitmap subtitle track is copied where the container takes its format and left out where
// it does not.
TEST_F(Tracks, BitmapSubtitlesAreCopiedWhereTheContainerTakesThem) {
    const struct {
        const char* name;
        int subtitles;
    } containers[] = {{"bitmap.mkv", 1}, {"bitmap.mp4", 1}, {"bitmap.avi", 0}, {"bitmap.mp3", 0}};
    for (const auto& c : containers) {
        SCOPED_TRACE(c.name);
        const test::ProbedFile f = convert(withBitmaps, c.name, "libmp3lame");
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        const auto subtitles = f.all("subtitle");
        ASSERT_EQ(subtitles.size(), c.subtitles);
        if (c.subtitles) {
            EXPECT_EQ(subtitles[0]->codec, "dvd_subtitle");
            EXPECT_EQ(subtitles[0]->language, "fre");
            EXPECT_EQ(subtitles[0]->packets, 2);
            EXPECT_NEAR(subtitles[0]->start - f.all("video")[0]->start, 0.5, 0.04);
        }
    }
}

TEST_F(Tracks, SingleTrackContainersKeepTheDefaultSoundTrack) {
    for (const char* name : {"out.avi", "out.mp3"}) {
        SCOPED_TRACE(name);
        const test::ProbedFile f = convert(source, name, "libmp3lame");
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        const auto audio = f.all("audio");
        ASSERT_EQ(audio.size(), 1);
        // The Spanish track, flagged as the default: the stereo one.
        EXPECT_EQ(audio[0]->channels, 2);
        EXPECT_TRUE(f.all("subtitle").isEmpty());
        EXPECT_TRUE(f.chapters.isEmpty());
    }
}

TEST_F(Tracks, TheChosenTracksAreKeptAndTheOthersLeftOut) {
    const struct {
        const char* audio;
        const char* subtitles;
        QStringList audioLanguages, subtitleLanguages;
    } choices[] = {
        {"2", "none", {"spa"}, {}},
        {"first", "2", {"eng"}, {"spa"}},
        {"2,1", "1", {"spa", "eng"}, {"eng"}},
        {"all", "all", {"eng", "spa"}, {"eng", "spa"}},
    };
    int n = 0;
    for (const auto& c : choices) {
        SCOPED_TRACE(std::string(c.audio) + " / " + c.subtitles);
        const test::ProbedFile f =
            convert(source, QStringLiteral("choice%1.mkv").arg(++n), "aac", c.audio, c.subtitles);
        ASSERT_TRUE(f.ok) << f.error.toStdString();
        EXPECT_EQ(languages(f.all("audio")), c.audioLanguages);
        EXPECT_EQ(languages(f.all("subtitle")), c.subtitleLanguages);
    }
}

TEST_F(Tracks, ATrimmedConversionMovesSubtitlesAndChapters) {
    SingleConversion conversion;
    TInputOptions in;
    in.FileName = source;
    in.StartOffset = 1000000;
    in.DurationLimit = 1500000;
    TOutputOptions out;
    out.FileName = dir->file("trimmed.mkv");
    out.vcodec = "mpeg4";
    out.acodec = "aac";
    ASSERT_TRUE(conversion.run(in, out).Finished);
    const test::ProbedFile f = test::ffprobe(out.FileName);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    // "Goodbye" at 2 s lies at 1 s in the output; "Hello" began before the start.
    const auto subtitles = f.all("subtitle");
    ASSERT_EQ(subtitles.size(), 2);
    EXPECT_EQ(subtitles[0]->packets, 1);
    EXPECT_NEAR(subtitles[0]->start - f.all("video")[0]->start, 1.0, 0.05);
    ASSERT_EQ(f.chapters.size(), 2);
    EXPECT_NEAR(f.chapters[0].end, 0.5, 0.01);
    EXPECT_NEAR(f.chapters[1].start, 0.5, 0.01);
    EXPECT_NEAR(f.chapters[1].end, 1.5, 0.01);
}

// The share of the lower third of two frames (where a subtitle is drawn) that differs by more
// than the encoder's noise.
double lowerThirdDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull()) {
        return -1;
    }
    int changed = 0, n = 0;
    for (int y = a.height() * 2 / 3; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x, ++n) {
            changed += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 60;
        }
    }
    return double(changed) / n;
}

// A text subtitle drawn into the picture shows in the frames of its times only, trimmed or
// not, read from a source whose path holds every character the filter text treats specially.
TEST_F(Tracks, ABurnedInSubtitleShowsInTheFramesOfItsTimes) {
    const QString odd = dir->file(QStringLiteral("it's, [odd]; a:b\\c=d"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString film = QDir(odd).filePath(QStringLiteral("film's.mkv"));
    ASSERT_TRUE(QFile::copy(source, film));
    const auto convert = [&](const QString& name, int burn, int64_t start) {
        SingleConversion conversion;
        TInputOptions in;
        in.FileName = film;
        in.StartOffset = start;
        TOutputOptions out;
        out.FileName = dir->file(name);
        out.vcodec = "mpeg4";
        out.vb = 4000000;
        out.s = "480x360"; // the lines are drawn at the output's size
        out.an = true;
        out.burnSubtitle = burn;
        const TTerminateInfo end = conversion.run(in, out);
        EXPECT_TRUE(end.Finished) << end.ErrorText.toStdString();
        return out.FileName;
    };
    const struct {
        int64_t start;
        double shown, hidden; // output times with the English subtitle shown and without
    } cases[] = {{0, 0.5, 1.5}, {1000000, 1.3, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        const QString plain = convert(QStringLiteral("plain%1.mkv").arg(c.start), 0, c.start);
        const QString burned = convert(QStringLiteral("burned%1.mkv").arg(c.start), 1, c.start);
        EXPECT_GT(lowerThirdDifference(test::decodeFrame(plain, c.shown),
                                       test::decodeFrame(burned, c.shown)),
                  0.002);
        EXPECT_LT(lowerThirdDifference(test::decodeFrame(plain, c.hidden),
                                       test::decodeFrame(burned, c.hidden)),
                  0.0005);
    }
}

TEST_F(Tracks, OnlyATextSubtitleOfTheFileCanBeBurnedIn) {
    const struct {
        QString from;
        int track;
        const char* reason;
    } cases[] = {{source, 3, "no subtitle track 3"}, {withBitmaps, 1, "made of pictures"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        SingleConversion conversion;
        TInputOptions in;
        in.FileName = c.from;
        TOutputOptions out;
        out.FileName = dir->file("refused.mkv");
        out.burnSubtitle = c.track;
        const TTerminateInfo end = conversion.run(in, out);
        EXPECT_FALSE(end.Finished);
        EXPECT_TRUE(end.ErrorText.contains(c.reason)) << end.ErrorText.toStdString();
        EXPECT_FALSE(QFile::exists(out.FileName));
    }
}

// A subtitle event longer than any usual one (pages of text) is kept whole where the output's
// text format holds it; where it does not (MP4's takes 64 KiB an event) the task says it was
// lost instead of passing the output off as whole.
TEST_F(Tracks, ALongSubtitleEventIsKeptOrToldAsLost) {
    const QString srt = dir->file("long.srt");
    const QString page = QString(QStringLiteral("word ")).repeated(20000).trimmed();
    {
        QFile f(srt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("1\n00:00:00,500 --> 00:00:01,000\nShort\n\n"
                               "2\n00:00:01,500 --> 00:00:02,500\n%1\n\n")
                    .arg(page)
                    .toUtf8());
    }
    const QString from = dir->file("long-subtitle.mkv");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=s=160x120:r=25:d=3", "-i", srt, "-c:v", "mpeg4",
                                           "-c:s", "srt", from}),
              0);
    const struct {
        const char* name;
        bool whole;
    } cases[] = {{"long-subtitle.mkv", true}, {"long-subtitle.mp4", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SingleConversion conversion;
        TInputOptions in;
        in.FileName = from;
        TOutputOptions out;
        out.FileName = dir->file(QStringLiteral("out-") + c.name);
        out.vcodec = "mpeg4";
        const TTerminateInfo end = conversion.run(in, out);
        ASSERT_TRUE(end.Finished) << end.ErrorText.toStdString();
        QProcess back;
        back.start("ffmpeg", {"-nostdin", "-v", "error", "-i", out.FileName, "-map", "0:s:0", "-f",
                              "srt", "-"});
        ASSERT_TRUE(back.waitForFinished(60000));
        const QString text = QString::fromUtf8(back.readAllStandardOutput());
        EXPECT_TRUE(text.contains("Short"));
        // (The tool's reading wraps very long lines: the words are counted.)
        EXPECT_EQ(text.count(QStringLiteral("word")), c.whole ? 20000 : 0);
        EXPECT_EQ(end.LossText,
                  c.whole ? QString() : QStringLiteral("1 subtitle event could not be converted."))
            << end.LossText.toStdString();
    }
}

TEST_F(Tracks, AFileWithOneTrackOfEachIsUnchanged) {
    const test::ProbedFile f = convert(fixtures::h264AacMp4(), "plain.mkv", "aac");
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(f.all("video").size(), 1);
    EXPECT_EQ(f.all("audio").size(), 1);
    EXPECT_TRUE(f.all("subtitle").isEmpty());
    EXPECT_TRUE(f.chapters.isEmpty());
}

TEST(TrackChoice, TextsAndTheTracksTheyKeep) {
    const QList<SourceTrack> tracks{{1, false}, {2, true}, {4, false}};
    const struct {
        const char* text;
        TrackKind kind;
        bool several;
        QList<int> kept; // empty with `error`: refused
        bool error;
    } cases[] = {
        {"", TrackKind::Audio, true, {1, 2, 4}, false},
        {"", TrackKind::Audio, false, {2}, false}, // the default track
        {"all", TrackKind::Audio, false, {2}, false},
        {"first", TrackKind::Audio, true, {1}, false},
        {" 3, 1 ", TrackKind::Audio, true, {4, 1}, false},
        {"3,1", TrackKind::Audio, false, {4}, false},
        {"7", TrackKind::Audio, true, {}, false}, // no such track
        {"", TrackKind::Subtitle, false, {}, false},
        {"none", TrackKind::Subtitle, true, {}, false},
        {"ALL", TrackKind::Subtitle, true, {1, 2, 4}, false},
        {"none", TrackKind::Audio, true, {}, true},
        {"first", TrackKind::Subtitle, true, {}, true},
        {"0", TrackKind::Audio, true, {}, true},
        {"1,x", TrackKind::Subtitle, true, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        const TrackSelection selection = parseTrackSelection(c.text, c.kind);
        EXPECT_EQ(!selection.error.isEmpty(), c.error) << selection.error.toStdString();
        if (!c.error) {
            EXPECT_EQ(chooseTracks(tracks, selection, c.kind, c.several), c.kept);
        }
    }
}

} // namespace
