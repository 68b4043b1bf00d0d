// Option sets by name, the command line of quarnconvert, disc targets, presets and the texts
// SetOutputFile refuses options with.
#include "Fixtures.h"
#include "conversion/JobSchema.h"

#include "CommandLine.h"
#include "media/FFmpegException.h"
#include "media/LinkedEngine.h"
#include "media/OutputSetup.h"
#include "media/Presets.h"
#include "media/TFFmpegVCL.h"
#include "media/Targets.h"

#include <gtest/gtest.h>

using namespace quarn;

namespace {

// Fresh option structs must carry "unset" sentinels rather than zeros: kUnsetTime for the input
// times, -1 for numeric output settings, an empty size and no hook.
TEST(Options, UnsetValues) {
    TInputOptions in;
    EXPECT_EQ(in.StartOffset, kUnsetTime);
    EXPECT_EQ(in.DurationLimit, kUnsetTime);
    TOutputOptions out;
    EXPECT_EQ(out.vol, -1);
    EXPECT_EQ(out.ab, -1);
    EXPECT_EQ(out.vb, -1);
    EXPECT_EQ(out.croptop, -1);
    EXPECT_TRUE(out.s.isEmpty());
    EXPECT_FALSE(out.CustomHook);
}

TEST(CommandLine, RawMode) {
    // Covers both "--set key=value" and "--set=key=value". Values such as vf's "pad=640:480:0:60"
    // must survive intact after the first '='. ss must land on the input's StartOffset, 10000000
    // for 10 s, and hook=identity must both record the name and switch CustomHook on.
    const cli::CommandLine cl = cli::parseCommandLine(
        {"-i", "in.mkv", "-o", "out.mp4", "--set", "vcodec=libx264", "--set", "s=640x360",
         "--set=vf=pad=640:480:0:60", "--set", "target=dvd", "--set", "norm=pal", "--set",
         "vol=512", "--set", "ss=10000000", "--set", "hook=identity"});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    EXPECT_EQ(cl.input.FileName, "in.mkv");
    EXPECT_EQ(cl.output.FileName, "out.mp4");
    EXPECT_EQ(cl.output.vcodec, "libx264");
    EXPECT_EQ(cl.output.s, "640x360");
    EXPECT_EQ(cl.output.vf, "pad=640:480:0:60");
    EXPECT_EQ(cl.output.target, "dvd");
    EXPECT_EQ(cl.output.norm, TTargetNorm::PAL);
    EXPECT_EQ(cl.output.vol, 512);
    EXPECT_EQ(cl.input.StartOffset, 10000000);
    EXPECT_TRUE(cl.output.CustomHook);
    EXPECT_EQ(cl.hook, "identity");
    EXPECT_FALSE(cl.overwrite);
    EXPECT_FALSE(cl.keepPartial);
    // -y and --overwrite are synonyms, and flags are accepted before, between or after -i and -o.
    EXPECT_TRUE(cli::parseCommandLine({"-i", "a", "-o", "b", "-y"}).overwrite);
    EXPECT_TRUE(cli::parseCommandLine({"-i", "a", "--overwrite", "-o", "b"}).overwrite);
    EXPECT_TRUE(cli::parseCommandLine({"--keep-partial", "-i", "a", "-o", "b"}).keepPartial);
}

TEST(CommandLine, UsageErrors) {
    // Each list must produce an error text: no arguments, a missing -o or -i, -o without a value,
    // --set without a value or without '=', an unknown key, a non-numeric vol, an unknown norm, an
    // unknown hook, or a stray positional word.
    const QList<QStringList> bad = {
        {},
        {"-i", "in.mkv"},
        {"-o", "out.mp4"},
        {"-i", "in.mkv", "-o"},
        {"-i", "in.mkv", "-o", "out.mp4", "--set"},
        {"-i", "in.mkv", "-o", "out.mp4", "--set", "novalue"},
        {"-i", "in.mkv", "-o", "out.mp4", "--set", "bogus=1"},
        {"-i", "in.mkv", "-o", "out.mp4", "--set", "vol=loud"},
        {"-i", "in.mkv", "-o", "out.mp4", "--set", "norm=secam"},
        {"-i", "in.mkv", "-o", "out.mp4", "--set", "hook=sepia"},
        {"-i", "in.mkv", "-o", "out.mp4", "stray"},
    };
    for (const QStringList& args : bad) {
        EXPECT_FALSE(cli::parseCommandLine(args).error.isEmpty()) << args.join(' ').toStdString();
    }
    // --help alone sets help, even though -i and -o are both absent.
    EXPECT_TRUE(cli::parseCommandLine({"--help"}).help);
}

TEST(Targets, NormAutoFollowsTheSourceRate) {
    // Only the 1001-denominator rates count as NTSC. Integer rates, including 30/1, and a zero
    // rate all fall to PAL.
    EXPECT_EQ(decideNorm({30000, 1001}), TTargetNorm::NTSC);
    EXPECT_EQ(decideNorm({24000, 1001}), TTargetNorm::NTSC);
    EXPECT_EQ(decideNorm({25, 1}), TTargetNorm::PAL);
    EXPECT_EQ(decideNorm({30, 1}), TTargetNorm::PAL);
    EXPECT_EQ(decideNorm({50, 1}), TTargetNorm::PAL);
    EXPECT_EQ(decideNorm({0, 1}), TTargetNorm::PAL);
}

TEST(Targets, ValuesOfTheFfmpegTool) {
    // The target name is matched without regard to case ("DVD" and "vcd"), and an unknown name
    // returns an empty result.
    const auto dvd = targetSettings("DVD", TTargetNorm::NTSC);
    ASSERT_TRUE(dvd);
    EXPECT_EQ(dvd->format, "dvd");
    EXPECT_EQ(dvd->width, 720);
    EXPECT_EQ(dvd->height, 480);
    EXPECT_EQ(dvd->gop, 18);
    EXPECT_EQ(dvd->maxRate, 9000000);
    EXPECT_EQ(dvd->muxRate, 10080000);
    EXPECT_EQ(dvd->packetSize, 2048);
    const auto vcd = targetSettings("vcd", TTargetNorm::PAL);
    ASSERT_TRUE(vcd);
    EXPECT_EQ(vcd->gop, 15);
    EXPECT_EQ(vcd->bufferSize, 327680);
    EXPECT_EQ(vcd->muxRate, 1411200);
    EXPECT_FALSE(targetSettings("laserdisc", TTargetNorm::PAL));
}

TEST(Presets, HandheldPresetsTranslateToTodaysLibx264) {
    ff::Dictionary ipod;
    ASSERT_TRUE(applyPreset("libx264-ipod", ipod));
    // The classic iPod preset must come back as numeric libx264 options, with the old x264
    // switches folded into x264-params.
    EXPECT_EQ(ipod.get("b"), "1000000");
    EXPECT_EQ(ipod.get("maxrate"), "1250000");
    EXPECT_EQ(ipod.get("level"), "30");
    EXPECT_EQ(ipod.get("bf"), "0");
    EXPECT_TRUE(ipod.get("x264-params").contains("cabac=0"));
    EXPECT_FALSE(ipod.contains("flags")); // +loop has no effect left
    EXPECT_FALSE(ipod.contains("bt"));

    ff::Dictionary ps3;
    ASSERT_TRUE(applyPreset("libx264-ps3", ps3));
    // The ps3 preset sets a maximum rate but no target bitrate.
    EXPECT_FALSE(ps3.contains("b"));
    EXPECT_EQ(ps3.get("maxrate"), "3500000");

    ff::Dictionary psp, mp4;
    ASSERT_TRUE(applyPreset("libx264-psp", psp));
    ASSERT_TRUE(applyPreset("libx264-mp4", mp4));
    // psp and mp4 must set exactly the same keys, differing at most in their values.
    EXPECT_EQ(psp.keys(), mp4.keys());
    EXPECT_EQ(psp.get("b"), "1250000");
    // Each of the remaining classic preset names must still be found.
    for (const char* classic : {"libx264-default", "libx264-hq", "libx264-ipod320",
                                "libx264-ipod640", "libx264-max", "libx264-normal"}) {
        ff::Dictionary d;
        EXPECT_TRUE(applyPreset(classic, d)) << classic;
    }
    ff::Dictionary none;
    EXPECT_FALSE(applyPreset("libx264-turbo", none));
}

TEST(Options, EncoderNamesAreTranslated) {
    // Retired encoder names map to their current ones, and a name that needs no translation passes
    // through unchanged.
    EXPECT_EQ(translateEncoderName("libfaac"), "aac");
    EXPECT_EQ(translateEncoderName("libflac"), "flac");
    EXPECT_EQ(translateEncoderName("libamr_nb"), "libopencore_amrnb");
    EXPECT_EQ(translateEncoderName("vorbis"), "libvorbis");
    EXPECT_EQ(translateEncoderName("libx264"), "libx264");
}

// One refused option: its name, the value given, and the exact text TaskError must then return.
struct Refusal {
    const char* name;
    const char* value;
    const char* text;
};

TEST(SetOutputFile, RefusesBadOptionsWithTheirTexts) {
    const Refusal refusals[] = {
        {"s", "big", "Incorrect frame size"},
        {"s", "0x240", "Incorrect frame size"},
        {"r", "fast", "Incorrect frame rate"},
        {"r", "-5", "Incorrect frame rate"},
        {"aspect", "wide", "Incorrect aspect ratio specification."},
        {"aspect", "0:3", "Incorrect aspect ratio specification."},
        {"cropleft", "320",
         "Horizontal crop dimensions are outside the range of the original "
         "image.\nRemember to crop first and scale second."},
        {"croptop", "240",
         "Vertical crop dimensions are outside the range of the original "
         "image.\nRemember to crop first and scale second."},
        {"vpre", "libx264-turbo", "Preset \"libx264-turbo\" not found"},
        {"vcodec", "libfoo", "Unknown encoder 'libfoo'"},
        {"acodec", "msmpeg4v1", "Unknown encoder 'msmpeg4v1'"},
    };
    // One engine serves every case, and a fresh task per case keeps each refusal's text separate
    // from the last.
    const auto vclOwner = linkedEngine().createEncoder();
    TFFmpegVCL& vcl = *vclOwner;
    for (const Refusal& r : refusals) {
        TInputOptions in;
        in.FileName = fixtures::h264AacMp4();
        const int task = vcl.AddTask(in);
        ASSERT_GE(task, 0);
        TOutputOptions out;
        // Setting the option by name must succeed, so that the refusal comes from SetOutputFile's
        // checks and not from parsing. The crop cases use 320 and 240, the full width and height
        // of the 320x240 fixture.
        ASSERT_EQ(setOptionByName(r.name, r.value, in, out), QString());
        EXPECT_FALSE(vcl.SetOutputFile(task, "/tmp/never-written.mp4", out)) << r.name;
        EXPECT_EQ(vcl.TaskError(task).toStdString(), std::string(r.text));
    }

    TInputOptions in;
    in.FileName = fixtures::h264AacMp4();
    const int task = vcl.AddTask(in);
    // A stream copy never decodes frames, so asking for the frame hook as well must be refused
    // with its own text.
    TOutputOptions copy;
    copy.vcodec = "copy";
    copy.CustomHook = true;
    EXPECT_FALSE(vcl.SetOutputFile(task, "/tmp/never-written.mp4", copy));
    EXPECT_EQ(vcl.TaskError(task),
              "-vcodec copy and CustomHook are incompatible (frames are not decoded)");
}

} // namespace
