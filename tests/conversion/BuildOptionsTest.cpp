// The option builder by tables: profile values + source + job → encoder options.
#include "conversion/BuildOptions.h"
#include "conversion/TlvFilesRecord.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

// The results of one builder call: the output and input option sets it filled and the text of each
// question it asked, in the order asked.
struct Built {
    TOutputOptions out;
    TInputOptions in;
    QStringList asked;
};

// Runs BuildOptions with a callback that records each question's text and always gives `answer`,
// so the default answers yes to every question. A BuildOptionsError is not caught here; it reaches
// the caller, as buildsOrIsRefused expects.
Built build(const ConversionProfile& p, const TlvFilesRecord& job, const ProbeFacts& src,
            bool answer = true) {
    Built b;
    // The callback captures `b` by reference, so the questions land in the same Built that is
    // returned.
    BuildOptions(p, job, src, b.out, b.in, [&](const QString& text) {
        b.asked << text;
        return answer;
    });
    return b;
}

// A profile on the "null" format holding every video and audio key, so a test changes only the key
// it studies. The video bit rate "768" reads as kilobits (vb 768000 in VideoAndAudioValues), and
// volume "256" is the value that leaves vol at -1 there.
ConversionProfile videoProfile(const QString& size, const QString& encoder = "mpeg4") {
    ConversionProfile p;
    p.format = "null";
    p.para = {
        {"paraVideoSize", size},     {"paraVideoEncoder", encoder},   {"paraVideoBitRate", "768"},
        {"paraFrameRate", "25"},     {"paraAudioEncoder", "libfaac"}, {"paraChannel", "2"},
        {"paraSampleRate", "44100"}, {"paraAudioBitRate", "128"},     {"paraVolume", "256"}};
    return p;
}

// A source of w by h pixels; the tests read the remaining fields as square pixels, and 900000
// comes back as vb when the profile asks for the video bit rate "as source".
ProbeFacts source(int w, int h) {
    return ProbeFacts{1, w, h, 900000};
}

// The margins go in the order top, left, bottom, right, unlike expectCrop's top, bottom, left,
// right; job("pan", 0, 20, 0, 0) sets only the left margin.
TlvFilesRecord job(const char* zoom, int top = 0, int left = 0, int bottom = 0, int right = 0) {
    TlvFilesRecord j;
    j.ZoomMode = QLatin1String(zoom);
    j.CropTop = top;
    j.CropLeft = left;
    j.CropBottom = bottom;
    j.CropRight = right;
    return j;
}

// Checks the four crop fields in the order top, bottom, left, right.
void expectCrop(const TOutputOptions& out, int top, int bottom, int left, int right) {
    EXPECT_EQ(out.croptop, top);
    EXPECT_EQ(out.cropbottom, bottom);
    EXPECT_EQ(out.cropleft, left);
    EXPECT_EQ(out.cropright, right);
}

// Checks that the builder refuses `p` (for a 640x480 source) with a reason that begins with
// `error`, or builds it when `error` is empty; true when it built.
bool buildsOrIsRefused(const ConversionProfile& p, const char* error) {
    // Stays empty when the builder returns without throwing.
    QString refused;
    try {
        // The zoom and the 640x480 source are fixed, so only the profile decides whether the build
        // is refused.
        build(p, job("lbox"), source(640, 480));
    } catch (const BuildOptionsError& e) {
        refused = QString::fromUtf8(e.what());
    }
    // Streams the refusal text when the check fails, so the message seen is the builder's own.
    EXPECT_TRUE(*error ? refused.startsWith(error) : refused.isEmpty()) << refused.toStdString();
    // Callers skip their checks on the built options when this is false, since a refused build
    // leaves nothing to read.
    return refused.isEmpty();
}

// The video bit rate of a target size: the file's bits less 1 % for the container, less the
// sound, over the length.
TEST(BuildOptions, TargetVideoBitRate) {
    // Bytes of the target file, length in microseconds, audio and expected video in bits per
    // second. For example, 10000000 bytes are 80000000 bits, 79200000 after the 1 %, and 792000
    // per second over 100 s; 128000 of sound leaves 664000. The film gives 5544000000 bits over
    // 5400 s, which is 1026666.7, less 192000, which is 834666: the fraction is dropped. Sound
    // larger than the room gives 0, not a negative rate.
    const struct {
        int64_t bytes, micros, audio, video;
    } cases[] = {
        {10000000, 100000000, 0, 792000},        // 10 MB over 100 s, no sound
        {10000000, 100000000, 128000, 664000},   // with 128 kbps of sound
        {10000000, 100000000, 2000000, 0},       // the sound alone takes more than the room
        {10000000, 0, 0, 0},                     // length unknown
        {0, 100000000, 0, 0},                    // no size
        {700000000, 5400000000, 192000, 834666}, // a 90-minute film on a CD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(targetVideoBitRate(c.bytes, c.micros, c.audio), c.video)
            << c.bytes << " " << c.micros << " " << c.audio;
    }
}
} // namespace

// DV frames are shown 4:3 whatever their size in pixels, so a letterbox measures its bars on
// the frame as shown and gives the picture the shape it has there.
TEST(BuildOptions, DvLetterboxKeepsThePictureShapeAsShown) {
    // The shown frame is 4:3, so a 16:9 picture at full width fills (4/3)/(16/9) = 3/4 of the
    // height. On 480 rows that is 360 rows with bars of 60; on 576 rows it is 432 rows with bars
    // of 72. A 2:3 picture at full height fills half the width: 360 of 720, with side bars of 180.
    // The aspect takes the picture's own shape.
    const struct {
        const char* name;
        int ws, hs;
        const char* size;
        const char* s;
        const char* aspect;
        const char* vf;
    } cases[] = {
        {"16:9 into NTSC", 1280, 720, "720x480", "720x360", "16:9", "pad=720:480:0:60"},
        {"16:9 into PAL", 1280, 720, "720x576", "720x432", "16:9", "pad=720:576:0:72"},
        {"4:3 into NTSC", 640, 480, "720x480", "720x480", "4:3", "pad=720:480:0:0"},
        {"2:3 into PAL", 480, 720, "720x576", "360x576", "2:3", "pad=720:576:180:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // dvvideo is the encoder that triggers the 4:3 rule; the other zoom tables use mpeg4.
        const Built b = build(videoProfile(c.size, "dvvideo"), job("lbox"), source(c.ws, c.hs));
        EXPECT_EQ(b.out.s, QString(c.s));
        EXPECT_EQ(b.out.aspect, QString(c.aspect));
        EXPECT_EQ(b.out.vf, QString(c.vf));
    }
}

// 1280x720 into 320x240 as a letterbox fits the width: 320 by 320*720/1280 = 180, with bars of
// (240-180)/2 = 30. With the crop of 10/20/10/20, the crop, scale, setdar and pad all move into
// vf. The result is a 1240x700 picture scaled to 320x180 (320*700/1240 = 180.6, rounded down), so
// s and the crop fields stay empty. Pan and scan of 1280x720 keeps 960 = 720*4/3 columns, cutting
// 160 from each side whatever margins the job gives. A tall 480x720 source keeps 360 rows and cuts
// 180 from the top and the bottom. Full passes the job's margins straight to the crop fields.
TEST(BuildOptions, ZoomTable) {
    const struct {
        const char* name;
        int ws, hs;
        const char* size;
        TlvFilesRecord job;
        const char* s;
        const char* aspect;
        const char* vf;
        int croptop, cropbottom, cropleft, cropright;
    } cases[] = {
        {"letterbox wide into 4:3", 1280, 720, "320x240", job("lbox"), "320x180", "320:180",
         "pad=320:240:0:30", 0, 0, 0, 0},
        {"letterbox 4:3 into wide", 640, 480, "1280x720", job("lbox"), "960x720", "960:720",
         "pad=1280:720:160:0", 0, 0, 0, 0},
        {"letterbox same shape", 640, 480, "320x240", job("lbox"), "320x240", "320:240",
         "pad=320:240:0:0", 0, 0, 0, 0},
        // libavfilter's crop is width:height:x:y.
        {"letterbox with crop", 1280, 720, "320x240", job("lbox", 10, 20, 10, 20), "", "320:180",
         "crop=1240:700:20:10,scale=320:180,setdar=320/180,pad=320:240:0:30", 0, 0, 0, 0},
        {"pan and scan wide", 1280, 720, "640x480", job("pan"), "640x480", "640:480", "", 0, 0, 160,
         160},
        {"pan and scan counts the left margin in", 1280, 720, "640x480", job("pan", 0, 20, 0, 0),
         "640x480", "640:480", "", 0, 0, 160, 160},
        {"pan and scan with uneven margins stays 4:3", 1280, 720, "640x480",
         job("pan", 0, 0, 0, 100), "640x480", "640:480", "", 0, 0, 160, 160},
        {"pan and scan with top and bottom margins stays 4:3", 1280, 720, "640x480",
         job("pan", 60, 0, 60, 0), "640x480", "640:480", "", 0, 0, 160, 160},
        {"pan and scan tall", 480, 720, "640x480", job("pan"), "640x480", "640:480", "", 180, 180,
         0, 0},
        {"pan and scan 4:3", 640, 480, "640x480", job("pan"), "640x480", "640:480", "", 0, 0, 0, 0},
        {"full without crop", 1280, 720, "640x480", job("full"), "640x480", "640:480", "", 0, 0, 0,
         0},
        {"full with crop", 1280, 720, "640x480", job("full", 4, 8, 6, 10), "640x480", "640:480", "",
         4, 6, 8, 10},
        {"center, small picture stays unscaled", 320, 240, "640x480", job("center"), "320x240",
         "320:240", "pad=640:480:160:120:black", 0, 0, 0, 0},
        {"center, large picture shrinks to fit", 1280, 720, "640x480", job("center"), "640x360",
         "640:360", "pad=640:480:0:60:black", 0, 0, 0, 0},
        {"unknown zoom keyword sets nothing", 1280, 720, "640x480", job("zoomy"), "", "", "", 0, 0,
         0, 0},
    };
    // Every case uses an mpeg4 profile of the size under test, so the zoom rules and not the
    // encoder decide the figures.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(videoProfile(c.size), c.job, source(c.ws, c.hs));
        EXPECT_EQ(b.out.s, QString(c.s));
        EXPECT_EQ(b.out.aspect, QString(c.aspect));
        EXPECT_EQ(b.out.vf, QString(c.vf));
        expectCrop(b.out, c.croptop, c.cropbottom, c.cropleft, c.cropright);
        // Whatever pan and scan cuts, 4:3 remains (within the rounding to even pixels).
        if (QString(c.name).startsWith("pan")) {
            // The picture left after the builder's crop, in source pixels; for 1280x720 that is
            // 960x720, a ratio of 1.333.
            const int w = c.ws - b.out.cropleft - b.out.cropright;
            const int h = c.hs - b.out.croptop - b.out.cropbottom;
            // The tolerance of 0.03 allows for the crop being rounded to even pixels.
            EXPECT_NEAR(double(w) / h, 4.0 / 3.0, 0.03);
        }
    }
}

// The zoom rules measure the picture as it is shown: stored pixels of the source's shape, after
// the job's crop. The figures of square-pixel sources without a crop are the table's above.
TEST(BuildOptions, ZoomUsesThePictureAsShownAfterTheCrop) {
    // In the six-value sources the last two values give the pixel shape the case names read: 720
    // columns of 64:45 show as 720*64/45 = 1024 by 576, a 16:9 picture that letterboxes to
    // 640x360. With 16:15, 768x576 is 4:3 and fills 640x480. With 8:9 on 720x480, the picture
    // shows as 640x480. Cropping 90 columns from each side of the 16:9 DVD leaves 540 stored
    // columns that show as 768, so the picture becomes 4:3 and needs no bars. Pan and scan keeps
    // 768 shown columns, which are 540 stored columns, so it cuts 90 stored columns from each
    // side.
    const struct {
        const char* name;
        ProbeFacts src;
        TlvFilesRecord job;
        const char* s;
        const char* vf;
        int croptop, cropbottom, cropleft, cropright;
    } cases[] = {
        {"letterbox, DVD 16:9 (720x576 of 64:45)",
         {1, 720, 576, 6000000, 64, 45},
         job("lbox"),
         "640x360",
         "pad=640:480:0:60",
         0,
         0,
         0,
         0},
        {"letterbox, DVD 4:3 (720x576 of 16:15)",
         {1, 720, 576, 6000000, 16, 15},
         job("lbox"),
         "640x480",
         "pad=640:480:0:0",
         0,
         0,
         0,
         0},
        {"letterbox, DV NTSC 4:3 (720x480 of 8:9)",
         {1, 720, 480, 6000000, 8, 9},
         job("lbox"),
         "640x480",
         "pad=640:480:0:0",
         0,
         0,
         0,
         0},
        // 60 rows of black cut off above and below leave 640x360: bars of 60, not a 4:3 stretch.
        {"letterbox, bars cropped off", source(640, 480), job("lbox", 60, 0, 60, 0), "",
         "crop=640:360:0:60,scale=640:360,setdar=640/360,pad=640:480:0:60", 0, 0, 0, 0},
        {"letterbox, sides cropped off", source(640, 480), job("lbox", 0, 80, 0, 80), "",
         "crop=480:480:80:0,scale=480:480,setdar=480/480,pad=640:480:80:0", 0, 0, 0, 0},
        {"letterbox, DVD 16:9 with its sides cropped to 4:3",
         {1, 720, 576, 6000000, 64, 45},
         job("lbox", 0, 90, 0, 90),
         "",
         "crop=540:576:90:0,scale=640:480,setdar=640/480,"
         "pad=640:480:0:0",
         0,
         0,
         0,
         0},
        {"pan and scan, DVD 16:9",
         {1, 720, 576, 6000000, 64, 45},
         job("pan"),
         "640x480",
         "",
         0,
         0,
         90,
         90},
        {"pan and scan, DVD 4:3",
         {1, 720, 576, 6000000, 16, 15},
         job("pan"),
         "640x480",
         "",
         0,
         0,
         0,
         0},
        {"center, DVD 16:9",
         {1, 720, 576, 6000000, 64, 45},
         job("center"),
         "640x360",
         "pad=640:480:0:60:black",
         0,
         0,
         0,
         0},
    };
    // Every case targets a 640x480 mpeg4 profile, so only the source and the job change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Built b = build(videoProfile("640x480"), c.job, c.src);
        EXPECT_EQ(b.out.s, QString(c.s));
        EXPECT_EQ(b.out.vf, QString(c.vf));
        expectCrop(b.out, c.croptop, c.cropbottom, c.cropleft, c.cropright);
    }
}

namespace {

// What the builder says when a video profile holds `value` for `key`; "no error" when it
// takes it.
QString refusal(const QString& key, const char* value) {
    // Builds the key's value over a full video profile, with an empty callback: these cases are
    // refused or built without any question being answered.
    ConversionProfile p = videoProfile("640x480");
    p.para.insert(key, QString::fromUtf8(value));
    TOutputOptions out;
    TInputOptions in;
    try {
        BuildOptions(p, job("lbox"), source(720, 576), out, in, {});
    } catch (const BuildOptionsError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("no error");
}

} // namespace

// The expected deint is 2 for Auto or no stored choice, 1 for On and 0 for Off. Auto gives 0 on
// the DVD, SVCD and DV formats listed, while On still gives 1 on a DVD.
TEST(BuildOptions, DeinterlaceChoice) {
    const struct {
        const char* name;
        const char* choice; // nullptr: nothing stored
        const char* encoder;
        const char* format;
        int deint;
    } cases[] = {
        {"nothing stored: interlaced sources only", nullptr, "libx264", "null", 2},
        {"Auto", "Auto", "mpeg4", "avi", 2},
        {"On", "On", "mpeg4", "avi", 1},
        {"Off", "Off", "libx264", "null", 0},
        {"Auto keeps a DVD's fields", "Auto", "mpeg2video", "pal-dvd", 0},
        {"Auto keeps an SVCD's fields", "Auto", "mpeg2video", "ntsc-svcd", 0},
        {"Auto keeps DV's fields", "Auto", "dvvideo", "dv", 0},
        {"On weaves even into a DVD", "On", "mpeg2video", "pal-dvd", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionProfile p = videoProfile("640x480", c.encoder);
        p.format = c.format;
        if (c.choice) {
            // The key is stored only for a non-null choice, so the first case tests a profile
            // without the key at all.
            p.para.insert(ParaDeinterlaceKey, c.choice);
        }
        EXPECT_EQ(build(p, job("lbox"), source(720, 576)).out.deint, c.deint);
    }
    // A value of no entry ends the Start, naming the entries.
    EXPECT_EQ(refusal(ParaDeinterlaceKey, "Maybe"),
              "paraDeinterlace=Maybe is not one of Auto, On, Off.");
}

// The expected loudness is -1 when the choice is missing or empty, and otherwise the target
// itself. The spaces around " -14 " are trimmed. The audio encoder is set to aac in every case,
// and the last case has an empty video encoder.
TEST(BuildOptions, LoudnessChoice) {
    const struct {
        const char* name;
        const char* choice; // nullptr: nothing stored
        const char* encoder;
        int loudness;
    } cases[] = {
        {"nothing stored: off", nullptr, "libx264", -1},
        {"empty: off", "", "libx264", -1},
        {"EBU R128", "-23", "libx264", -23},
        {"web", "-16", "mpeg4", -16},
        {"loudest", " -14 ", "libx264", -14},
        {"an audio-only profile", "-16", "", -16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionProfile p = videoProfile("640x480", c.encoder);
        p.para.insert(QStringLiteral("paraAudioEncoder"), QStringLiteral("aac"));
        if (c.choice) {
            p.para.insert(ParaLoudnessKey, c.choice);
        }
        EXPECT_EQ(build(p, job("lbox"), source(720, 576)).out.loudness, c.loudness);
    }
    // A value of no entry ("as source" among them) ends the Start, naming the values allowed.
    for (const char* bad : {"-20", "loud", "as source"}) {
        EXPECT_EQ(refusal(ParaLoudnessKey, bad),
                  QStringLiteral("paraLoudness=%1 is not one of (empty), -23, -16, -14.")
                      .arg(QLatin1String(bad)));
    }
}

// For h263 the size snaps to a size that encoder takes: 320x240 becomes 352x288 and 640x480
// becomes 704x576, while 176x144 and 160x120 stay as they are. A size missing a part asks the
// question once. A yes gives 320x240, and a no gives the 640x480 source size. A part that is no
// number, or is negative, takes the source's value without asking.
TEST(BuildOptions, FrameSizeRules) {
    const struct {
        const char* size;
        const char* encoder;
        bool answer;
        const char* s; // letterbox of a 4:3 source: s is the output size itself
        bool asks;
    } cases[] = {
        {"320x240", "h263", true, "352x288", false},
        {"176x144", "h263", true, "176x144", false},
        {"160x120", "h263", true, "160x120", false},
        {"640x480", "h263", true, "704x576", false},
        {"320x240", "mpeg4", true, "320x240", false},
        {"320x", "mpeg4", true, "320x240", true},
        {"320", "mpeg4", true, "320x240", true},
        {"x240", "mpeg4", true, "320x240", true},
        {"320x", "mpeg4", false, "640x480", true}, // No: as source
        {"as source", "mpeg4", true, "640x480", false},
        {"abcx200", "mpeg4", true, "640x200", false},  // a part that is no number: source's
        {"-320x200", "mpeg4", true, "640x200", false}, // ... as is a negative one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.encoder);
        const Built b =
            build(videoProfile(c.size, c.encoder), job("full"), source(640, 480), c.answer);
        EXPECT_EQ(b.out.s, QString(c.s));
        // Exactly one question for an incomplete size, none otherwise.
        EXPECT_EQ(b.asked.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(b.asked.first(), "Error output Video Size.Use the default size 320x240?");
        }
    }
}

// The audio bit rate "96.5" becomes 96500 bits, and the frame rate stays as the text "29.97". With
// video present, the input options carry no extra options.
TEST(BuildOptions, VideoAndAudioValues) {
    ConversionProfile p = videoProfile("320x240", "libx264");
    p.para["paraAudioBitRate"] = "96.5";
    p.para["paraVolume"] = "512";
    p.para["paraFrameRate"] = "29.97";
    Built b = build(p, job("lbox"), source(640, 480));
    EXPECT_EQ(b.out.vcodec, "libx264");
    EXPECT_EQ(b.out.vpre, "libx264-mp4");
    EXPECT_EQ(b.out.vb, 768000);
    EXPECT_EQ(b.out.r, "29.97");
    EXPECT_EQ(b.out.ab, 96500);
    EXPECT_EQ(b.out.vol, 512);
    EXPECT_EQ(b.out.ac, 2);
    EXPECT_EQ(b.out.ar, 44100);
    EXPECT_EQ(b.out.acodec, "libfaac");
    EXPECT_FALSE(b.out.an);
    EXPECT_TRUE(b.in.ExtOptions.isEmpty());

    // "as source" leaves ab at -1 and takes the source's 900000 for vb; volume 256 gives -1; an
    // audio encoder of only spaces turns the sound off.
    p.para["paraAudioBitRate"] = "as source";
    p.para["paraVolume"] = "256";
    p.para["paraVideoBitRate"] = "as source";
    p.para["paraAudioEncoder"] = " ";
    p.para["paraVideoEncoder"] = "flv"; // a label the builder does not name: container default
    b = build(p, job("lbox"), source(640, 480));
    EXPECT_EQ(b.out.ab, -1);
    EXPECT_EQ(b.out.vol, -1);
    EXPECT_EQ(b.out.vb, 900000); // the source's bit rate
    EXPECT_TRUE(b.out.vcodec.isEmpty());
    EXPECT_TRUE(b.out.an);

    // Preset by container keyword; mpeg2video asks for the DVD target.
    const struct {
        const char* format;
        const char* encoder;
        const char* vpre;
        const char* target;
        const char* f;
    } presets[] = {
        {"psp", "libx264", "libx264-psp", "", "psp"},
        {"IPOD", "libx264", "libx264-ipod", "", "IPOD"},
        {"ps3", "libx264", "libx264-ps3", "", ""},
        {"avi", "mpeg2video", "", "dvd", "avi"},
        {"matroska", "libx264", "libx264-mp4", "", ""},
    };
    for (const auto& c : presets) {
        ConversionProfile q = videoProfile("320x240", c.encoder);
        q.format = c.format;
        b = build(q, job("lbox"), source(640, 480));
        EXPECT_EQ(b.out.vpre, QString(c.vpre)) << c.format;
        EXPECT_EQ(b.out.target, QString(c.target)) << c.format;
        EXPECT_EQ(b.out.f, QString(c.f)) << c.format;
    }
}

// The newer encoders at their desktop speeds, and the catalogue's lists deciding which encoders
// a profile takes.
TEST(BuildOptions, EncodersOfTheProfileList) {
    const struct {
        const char* video;
        const char* audio;
        const char* vpre;  // when taken
        const char* error; // part of the refusal, or empty
    } cases[] = {
        {"libx265", "libopus", "libx265-medium", ""},
        {"libsvtav1", "libopus", "libsvtav1-desktop", ""},
        {"libvpx-vp9", "libopus", "libvpx-vp9-good", ""},
        {"libx264", "libopus", "libx264-mp4", ""},
        {"libtheora", "libopus", "", "The video encoder \"libtheora\" is not one this profile"},
        {"libx265", "libfaac", "", "The audio encoder \"libfaac\" is not one this profile"},
        {"libx265", " ", "libx265-medium", ""}, // no sound
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.video, c.audio).toStdString());
        ConversionProfile p = videoProfile("320x240", c.video);
        p.format = "matroska";
        p.para["paraAudioEncoder"] = c.audio;
        p.videoEncoders = QStringList{"libx264", "libx265", "libsvtav1", "libvpx-vp9"};
        p.audioEncoders = QStringList{"libopus"};
        // A refused case has nothing more to check; a taken one is built again to read its
        // options.
        if (!buildsOrIsRefused(p, c.error)) {
            continue;
        }
        const Built b = build(p, job("lbox"), source(640, 480));
        EXPECT_EQ(b.out.vcodec, QString(c.video));
        EXPECT_EQ(b.out.vpre, QString(c.vpre));
    }
}

// Constant quality replaces the bit rate for the encoders that have a quality scale.
TEST(BuildOptions, ConstantQuality) {
    const struct {
        const char* encoder;
        const char* quality;
        const char* crf;   // when taken
        int64_t vb;        // when taken
        const char* error; // part of the refusal, or empty
    } cases[] = {
        {"libx264", "", "", 768000, ""},
        {"libx264", " 22 ", "22", -1, ""},
        {"libx265", "18.5", "18.5", -1, ""},
        {"libx265", "52", "", -1, "paraVideoQuality=52 is out of range: the quality of libx265"},
        {"libvpx-vp9", "63", "63", -1, ""},
        {"libsvtav1", "35", "35", -1, ""},
        {"libsvtav1", "high", "", -1, "paraVideoQuality=high is out of range"},
        {"mpeg4", "22", "", -1, "paraVideoQuality=22: the encoder mpeg4 has no constant quality"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.encoder, c.quality).toStdString());
        ConversionProfile p = videoProfile("320x240", c.encoder);
        p.para["paraVideoQuality"] = c.quality;
        if (!buildsOrIsRefused(p, c.error)) {
            continue;
        }
        const Built b = build(p, job("lbox"), source(640, 480));
        EXPECT_EQ(b.out.crf, QString(c.crf));
        EXPECT_EQ(b.out.vb, c.vb);
    }
}

// An encoder of only spaces makes the profile audio-only: the input options get "vn=1", and video
// and subtitles are off. The missing audio encoder falls back to libfaac and the missing bit rate
// to 128000. Channels "as source" and sample rate "0" both leave their values at -1, and no size
// is set.
TEST(BuildOptions, AudioOnlyProfile) {
    ConversionProfile p;
    p.para = {{"paraVideoEncoder", "  "}, {"paraChannel", "as source"}, {"paraSampleRate", "0"}};
    const Built b = build(p, job("lbox"), source(640, 480));
    EXPECT_EQ(b.in.ExtOptions, "vn=1");
    EXPECT_TRUE(b.out.vn);
    EXPECT_TRUE(b.out.sn);
    EXPECT_EQ(b.out.acodec, "libfaac"); // missing encoder
    EXPECT_EQ(b.out.ac, -1);
    EXPECT_EQ(b.out.ar, -1);
    EXPECT_EQ(b.out.ab, 128000);
    EXPECT_TRUE(b.out.s.isEmpty());
    // A missing volume leaves the level as it is.
    EXPECT_EQ(b.out.vol, -1);
}

// The format keyword is read without regard to case: "PAL-DVD" gives the dvd target in PAL. The
// aspect comes out 16:9 for the DVD target and 4:3 for the VCD one, even with an unknown zoom
// keyword, which in ZoomTable leaves the aspect empty.
TEST(BuildOptions, DiscTargetsAndSourcesWithoutVideo) {
    ConversionProfile p = videoProfile("720x576", "mpeg2video");
    p.format = "PAL-DVD";
    Built b = build(p, job("unknown"), source(720, 576));
    EXPECT_EQ(b.out.target, "dvd");
    EXPECT_EQ(b.out.norm, TTargetNorm::PAL);
    EXPECT_EQ(b.out.aspect, "16:9");
    p.format = "ntsc-vcd";
    p.para["paraVideoEncoder"] = "mpeg1video";
    b = build(p, job("unknown"), source(720, 576));
    EXPECT_EQ(b.out.target, "vcd");
    EXPECT_EQ(b.out.norm, TTargetNorm::NTSC);
    EXPECT_EQ(b.out.aspect, "4:3");

    // MPEG-2 on an SVCD profile stays SVCD.
    p.format = "pal-svcd";
    p.para["paraVideoEncoder"] = "mpeg2video";
    b = build(p, job("unknown"), source(480, 576));
    EXPECT_EQ(b.out.target, "svcd");
    EXPECT_EQ(b.out.norm, TTargetNorm::PAL);

    // A video profile on an audio-only source: no video, audio as the profile says.
    b = build(videoProfile("320x240"), job("lbox"), ProbeFacts{0, -1, -1, -1});
    EXPECT_TRUE(b.out.vn);
    EXPECT_TRUE(b.out.s.isEmpty());
    EXPECT_EQ(b.out.acodec, "libfaac");
}

// A volume that is no number is refused by throwing, not set to -1 as "as source" is.
TEST(BuildOptions, VolumeThatIsNoNumberEndsTheStart) {
    ConversionProfile p = videoProfile("320x240");
    p.para["paraVolume"] = "loud";
    TOutputOptions out;
    TInputOptions in;
    EXPECT_THROW(BuildOptions(p, job("lbox"), source(640, 480), out, in, {}), BuildOptionsError);
}

// The text is kilobits read as a decimal and turned into bits without rounding: "64.1" gives
// exactly 64100. Digits beyond the thousandths are dropped, so "1.0009" gives 1000 and "0.0004"
// gives 0, which is unset. Exponents and commas leave the value unset instead of throwing. Video
// and audio-only profiles must read the text alike.
TEST(BuildOptions, AudioBitRateIsReadExactlyFromTheDecimalText) {
    const struct {
        const char* text;
        int64_t ab; // -1: unset
    } cases[] = {
        {"64.1", 64100}, {"96.5", 96500},  {"128", 128000},   {"0.3", 300},   {".5", 500},
        {"64.", 64000},  {"1.0009", 1000}, {"+32", 32000},    {"0.0004", -1}, {"0", -1},
        {"1e3", -1},     {"64,1", -1},     {"as source", -1}, {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ConversionProfile video = videoProfile("320x240");
        video.para["paraAudioBitRate"] = QString::fromLatin1(c.text);
        EXPECT_EQ(build(video, job("full"), source(640, 480)).out.ab, c.ab);
        ConversionProfile audio;
        audio.para = {{"paraVideoEncoder", ""}, {"paraAudioBitRate", QString::fromLatin1(c.text)}};
        EXPECT_EQ(build(audio, job("full"), source(640, 480)).out.ab, c.ab);
    }
    // A number beyond any encoder's range, on either side, is refused with the key named, not
    // dropped.
    for (const char* text : {"99999999999999999999", "-5", "-99999999999999999999"}) {
        SCOPED_TRACE(text);
        ConversionProfile outside = videoProfile("320x240");
        outside.para["paraAudioBitRate"] = QString::fromLatin1(text);
        try {
            build(outside, job("full"), source(640, 480));
            // Reached only when the build returns, which for these texts counts as a failure.
            ADD_FAILURE() << "not refused";
        } catch (const BuildOptionsError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("paraAudioBitRate="))
                << e.what();
        }
    }
}
