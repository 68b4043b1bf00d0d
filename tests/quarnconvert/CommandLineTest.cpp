// quarnconvert's argument parsing for the profile mode and the picture edits of the raw mode.
#include "CommandLine.h"
#include "EditsMode.h"
#include "ProfileMode.h"

#include <gtest/gtest.h>

using namespace quarn;
using namespace quarn::cli;

// One profile-mode command line covers every option at once, and the two remaining plain arguments
// become the file list in their given order.
TEST(CommandLine, ProfileModeOptions) {
    const ProfileCommandLine cl =
        parseProfileCommandLine({"--profile",       "103", "--settings",   "s.ini",
                                 "--output-dir",    "out", "--trim-start", "1.5",
                                 "--trim-length",   "2",   "--crop",       "2,4,6,8",
                                 "--zoom",          "pan", "--set",        "paraVideoSize=320x240",
                                 "--print-options", "-q",  "a.avi",        "b.mkv"});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    EXPECT_EQ(cl.code, 103);
    EXPECT_EQ(cl.settingsFile, "s.ini");
    EXPECT_EQ(cl.outputDir, "out");
    // Trim times are given in seconds and stored in millionths of a second: 1.5 becomes 1500000
    // and 2 becomes 2000000.
    EXPECT_EQ(cl.job.TrimStart, 1500000);
    EXPECT_EQ(cl.job.TrimLength, 2000000);
    // The four crop numbers "2,4,6,8" are read in the order top, left, bottom, right.
    EXPECT_EQ(cl.job.CropTop, 2);
    EXPECT_EQ(cl.job.CropLeft, 4);
    EXPECT_EQ(cl.job.CropBottom, 6);
    EXPECT_EQ(cl.job.CropRight, 8);
    EXPECT_EQ(cl.zoom, "pan");
    ASSERT_EQ(cl.overrides.size(), 1);
    // A --set value is split at '=' into a name and a value pair, and it is kept in the overrides
    // list.
    EXPECT_EQ(cl.overrides[0].first, "paraVideoSize");
    EXPECT_EQ(cl.overrides[0].second, "320x240");
    EXPECT_TRUE(cl.printOptions);
    EXPECT_TRUE(cl.quiet);
    EXPECT_EQ(cl.files, QStringList({"a.avi", "b.mkv"}));
    // --profile marks profile mode even when it is not the first argument; raw-mode arguments
    // without it do not.
    EXPECT_TRUE(isProfileMode({"-q", "--profile", "1"}));
    EXPECT_FALSE(isProfileMode({"-i", "a", "-o", "b"}));
}

// Both parsers accept the same track options. Raw mode fills the output settings and profile mode
// fills the job.
TEST(CommandLine, TrackChoicesInBothModes) {
    const CommandLine raw = parseCommandLine({"-i", "a.mkv", "-o", "b.mkv", "--audio-tracks", "2,1",
                                              "--subtitles", "none", "--burn-subtitle", "2"});
    ASSERT_TRUE(raw.error.isEmpty()) << raw.error.toStdString();
    EXPECT_EQ(raw.output.audioTracks, "2,1");
    EXPECT_EQ(raw.output.subtitleTracks, "none");
    EXPECT_EQ(raw.output.burnSubtitle, 2);
    const ProfileCommandLine profile =
        parseProfileCommandLine({"--profile", "103", "--audio-tracks", "first", "--subtitles",
                                 "all", "--burn-subtitle", "none", "a.mkv"});
    ASSERT_TRUE(profile.error.isEmpty()) << profile.error.toStdString();
    EXPECT_EQ(profile.job.audioTracks, "first");
    EXPECT_EQ(profile.job.subtitleTracks, "all");
    // In profile mode, "none" for the burned subtitle is stored as 0, while in raw mode a track
    // number such as "2" is kept as given.
    EXPECT_EQ(profile.job.burnSubtitle, 0);
    // A negative track number is rejected, and the error names the option first.
    EXPECT_TRUE(parseCommandLine({"-i", "a", "-o", "b", "--burn-subtitle", "-1"})
                    .error.startsWith("--burn-subtitle: "));
    // A choice that is none is a usage error naming the option.
    EXPECT_TRUE(parseCommandLine({"-i", "a", "-o", "b", "--audio-tracks", "none"})
                    .error.startsWith("--audio-tracks: "));
    // A subtitle choice of "0" is rejected in profile mode too.
    EXPECT_TRUE(parseProfileCommandLine({"--profile", "103", "--subtitles", "0", "a.mkv"})
                    .error.startsWith("--subtitles: "));
}

// After the first "--", every argument is a file name, including a second "--" and "-q". That is
// why quiet stays false here.
TEST(CommandLine, EverythingAfterTwoDashesIsAFile) {
    const ProfileCommandLine cl =
        parseProfileCommandLine({"--profile", "103", "a.avi", "--", "-x.mkv", "--", "-q"});
    ASSERT_TRUE(cl.error.isEmpty()) << cl.error.toStdString();
    EXPECT_EQ(cl.files, QStringList({"a.avi", "-x.mkv", "--", "-q"}));
    EXPECT_FALSE(cl.quiet);
    // Without the separator, an argument starting with a dash gives an error instead of being
    // taken as a file.
    EXPECT_FALSE(parseProfileCommandLine({"--profile", "103", "-x.mkv"}).error.isEmpty());
    // isProfileMode looks only before "--". A --profile that appears only after the separator does
    // not count.
    EXPECT_TRUE(isProfileMode({"--profile", "103", "--", "--profile"}));
    EXPECT_FALSE(isProfileMode({"-i", "a", "-o", "b", "--", "--profile"}));
}

// Only the edit settings are removed from the list, in both the "--set x" and "--set=x" forms.
// Other --set pairs such as vcodec, and all other arguments, stay in their order.
TEST(CommandLine, EditSettingsAreTakenOutOfTheRawArguments) {
    QStringList args{"-i",
                     "in.mkv",
                     "--set",
                     "brightness=300",
                     "--set",
                     "vcodec=mpeg4",
                     "--set=watertext=Hello",
                     "--set",
                     "processtext=1",
                     "-o",
                     "out.mp4"};
    const EditSettings s = takeEditSettings(args);
    EXPECT_TRUE(s.error.isEmpty()) << s.error.toStdString();
    EXPECT_TRUE(s.given);
    EXPECT_EQ(s.edits.Brightness, 300);
    EXPECT_EQ(s.edits.WaterText, "Hello");
    // The value "1" sets the ProcessText flag.
    EXPECT_TRUE(s.edits.ProcessText);
    EXPECT_EQ(args, QStringList({"-i", "in.mkv", "--set", "vcodec=mpeg4", "-o", "out.mp4"}));

    // Each entry is tried on its own, and each must give an error: values out of range, text where
    // a number belongs, a zero size, an unknown colour and an unknown mode.
    const struct {
        const char* setting;
    } bad[] = {{"brightness=513"},
               {"contrast=-101"},
               {"exposure=x"},
               {"watertextsize=0"},
               {"watertextcolor=notacolour"},
               {"waterimagemode=3"}};
    for (const auto& c : bad) {
        QStringList a{"--set", c.setting};
        EXPECT_FALSE(takeEditSettings(a).error.isEmpty()) << c.setting;
    }
    // When no edit setting is present, given stays false.
    QStringList none{"-i", "a", "-o", "b"};
    EXPECT_FALSE(takeEditSettings(none).given);
}
