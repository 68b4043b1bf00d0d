/*
 * Holds both editions' category tables as constant arrays and answers lookups on them:
 * categoryTable picks the edition's table, profileName turns a code back into a name,
 * profileCodeOfName finds a name's code, and allProfileCodes lists every code. Each category's
 * profile names live in one array, and the MKV table reuses three of the video arrays, so those
 * profiles have one name but a different code in each edition. profileName indexes a table by a
 * code's category, so every entry's number must equal its position in its table.
 */
#include "catalogue/CategoryTable.h"

#include <array>

namespace quarn {

namespace {

// The names below are shown to the user and stored as FormatName in the settings file; the
// picker finds the current profile's row by its name, so a name must not change without the
// stored names changing with it. Spelling mistakes are kept on purpose.
constexpr std::array<const char*, 9> kVideo0{
    "iPod Video MPEG-4 (*.mp4)",
    "iPod Video H.264 (*.mp4)",
    "iPod MPEG-4 Excellent (320 x 240)(*.mp4)",
    "iPod MPEG-4 Normal (320 x 240)(*.mp4)",
    "iPod MPEG-4 Mini (320 x 240)(*.mp4)",
    "iPod Touch MPEG-4 Excellent (*.mp4)",
    "iPod Touch MPEG-4 (480 x 320) (*.mp4)",
    "iPod Touch MPEG-4 (320 x 240) (*.mp4)",
    "iPod Touch MPEG-4 Wide Screen (*.mp4)",
};
// Each array's declared size must equal its count of names: a smaller size fails to compile, and a
// larger one leaves null pointers at the end that still count as positions, so allProfileCodes
// would list profiles whose names are empty.
constexpr std::array<const char*, 5> kVideo1{
    "iPhone MPEG-4 Extra Video (*.mp4)",    "iPhone MPEG-4 Wide Screen (*.mp4)",
    "iPhone MPEG-4 Movie (*.mp4)",          "iPhone Movie for 480p TV Out (*.mp4)",
    "iPhone Movie for 576p TV Out (*.mp4)",
};
constexpr std::array<const char*, 6> kVideo2{
    "Apple TV (640 x 480) MPEG-4 Excellent (*.mp4)", "Apple TV (640 x 480) MPEG-4 Normal (*.mp4)",
    "Apple TV (640 x 480) MPEG-4 Mini (*.mp4)",      "Apple H.264 (320 x 240) (*.mp4)",
    "Apple H.264 480P (640 x 480) (*.mp4)",          "Apple H.264 720p (1280 x 720) (*.mp4)",
};
constexpr std::array<const char*, 1> kVideo3{
    "GPhone MPEG-4 Movie (*.mp4)",
};
constexpr std::array<const char*, 5> kVideo4{
    "PSP MPEG-4 Excellent Quality (*.mp4)",
    "PSP MPEG-4 Normal Quality (*.mp4)",
    "PSP MPEG-4 Mini Size (*.mp4)",
    "PSP H.264/AVC Video (*.mp4)",
    "PSP Video (480P) (*.mp4)",
};
constexpr std::array<const char*, 4> kVideo5{
    "PS3 MPEG-4 Video (480P) (*.mp4)",
    "PS3 MPEG-4 Video (480P) Excellent (*.mp4)",
    "PS3 MPEG-4 Video (720P) (*.mp4)",
    "PS3 MPEG-4 Video (1080P) (*.mp4)",
};
constexpr std::array<const char*, 3> kVideo6{
    "Microsoft Zune MPEG-4 Video (*.mp4)",
    "Microsoft Zune MPEG-4 AVC Video (*.mp4)",
    "Microsoft Zune Windows Media Video (*.wmv)",
};
constexpr std::array<const char*, 3> kVideo7{
    "Sony Walkman MPEG-4 Video (*.mp4)",
    "Sony Walkman AVC Video (*.mp4)",
    "Sony Walkman WMV Video (*.wmv)",
};
constexpr std::array<const char*, 7> kVideo8{
    "Archos H.264 Video (*.mp4)",     "Archos MPEG4 Video (*.mp4)",
    "Archos 105 Video (*.wmv)",       "Archos 404/405 Video (*.avi)",
    "Archos 504/604 Video (*.avi)",   "Archos 605/705/TV+ Video (*.avi)",
    "Archos AV500/700 Video (*.avi)",
};
constexpr std::array<const char*, 7> kVideo9{
    "Creative Zen H.264 Video (*.mp4)",   "Creative Zen MPEG4 Video (*.mp4)",
    "Creative Zen Xvid Video (*.avi)",    "Creative Zen X-Fi Video (*.avi)",
    "Creative Zen Vison Video (*.avi)",   "Creative Zen Vison M Video (*.avi)",
    "Creative Zen Vison W Video (*.avi)",
};
// With ten names this and the general video list are the longest categories, far below the 100
// positions a code leaves before the next category's codes begin.
constexpr std::array<const char*, 10> kVideo10{
    "iRiver H.264 Video (*.mp4)",
    "iRiver MPEG4 Video (*.mp4)",
    "iRiver WMV Video (*.wmv)",
    "iRiver Xvid Video (*.avi)",
    "iRiver E10 Video (*.avi)",
    "iRiver U10/Clix Video (*.avi)",
    "iRiver B20/X20/Clix 2/E100/Lplayer Video (*.avi)",
    "iRiver Spinn/D28/DICPLE D30 Video (*.avi)",
    "iRiver P10/P20 Video (*.avi)",
    "iRiver PMP-120/140/IMP-1000/1100 Video (*.avi)",
};
constexpr std::array<const char*, 3> kVideo11{
    "Sandisk Sansa AVI Video (*.avi)",
    "Sandisk Sansa WMV Video (*.wmv)",
    "Sandisk Sansa MPEG-4 Video (*.mp4)",
};
constexpr std::array<const char*, 3> kVideo12{
    "Microsoft Xbox WMV Video (*.wmv)",
    "Microsoft Xbox AVI Video (*.avi)",
    "Microsoft Xbox MPEG-4 Video (*.mp4)",
};
constexpr std::array<const char*, 2> kVideo13{
    "Nitendeo Wii AVI Video (*.avi)",
    "Nitendeo Wii MOV Video (*.mov)",
};
constexpr std::array<const char*, 6> kVideo14{
    "Mobile Phone 3GP h263 Video(*.3gp)",  "Mobile Phone 3GP MPEG-4 Video(*.3gp)",
    "Mobile Phone 3GP2 h263 Video(*.3gp)", "Mobile Phone 3GP2 MPEG-4 Video(*.3gp)",
    "Mobile Phone MPEG-4 Video(*.mp4)",    "Nokia N Series MPEG-4 Video(*.mp4)",
};
constexpr std::array<const char*, 1> kVideo15{
    "BlackBerry MPEG-4 Video(*.mp4)",
};
constexpr std::array<const char*, 1> kVideo16{
    "Nokia N Series MPEG-4 Video (*.mp4)",
};
constexpr std::array<const char*, 8> kVideo17{
    "Dell Axim 51 Video (*.wmv)",          "Dell Axim 51V Video (*.wmv)",
    "HP iPAQ hw6500 Series Video (*.wmv)", "HP iPAQ hx2000/rx3000/rx1900 Series Video (*.wmv)",
    "HP iPAQ hx4700 Series Video (*.wmv)", "Palm Treo Series Video (*.wmv)",
    "HTC Touch Diamond Video (*.wmv)",     "General Pocket PC Video (*.wmv)",
};
constexpr std::array<const char*, 1> kVideo18{
    "MOV - Quick Time Video (*.mov)",
};
constexpr std::array<const char*, 2> kVideo19{
    "Flash Video Format (*.flv)",
    "Flash SWF Format (*.swf)",
};
constexpr std::array<const char*, 1> kVideo20{
    "Toshiba Gigabeat WMV Movie (*.wmv)",
};
// From here on the categories are no devices; kindOf in the icon code keys its shapes to the
// numbers 21 to 27, so inserting a category before them shifts every icon.
constexpr std::array<const char*, 9> kVideo21{
    "HD AVI Video (*.avi)",  "HD Divx Video (*.avi)",     "HD H.264/MPEG-4 AVC Video (*.mp4)",
    "HD MOV Video (*.mov)",  "HD WMV Video (*.wmv)",      "HD MPEG-4 Video (*.mp4)",
    "HD Xvid Video (*.avi)", "HD MPEG2-PS Video (*.mpg)", "HD MPEG2-TS Video (*.ts)",
};
constexpr std::array<const char*, 2> kVideo22{
    "DVD - NTSC MPEG-2 Moive (*.mpg)",
    "DVD - PAL MPEG-2 Moive (*.mpg)",
};
constexpr std::array<const char*, 2> kVideo23{
    "SVCD - NTSC MPEG-2 Moive (*.mpg)",
    "SVCD - PAL MPEG-2 Moive (*.mpg)",
};
constexpr std::array<const char*, 2> kVideo24{
    "VCD - NTSC MPEG-1 Moive (*.mpg)",
    "VCD - PAL MPEG-1 Moive (*.mpg)",
};
// Shared with the MKV edition as its category 0, with the two arrays below as its categories 1 and
// 2.
constexpr std::array<const char*, 2> kVideo25{
    "MKV - Matroska Video (*.mkv)",
    "WebM Video (*.webm)",
};
constexpr std::array<const char*, 10> kVideo26{
    "MPEG-1 Video (*.mpg)",
    "MPEG-2 Video (*.mpg)",
    "MPEG-4 Video (*.mp4)",
    "H.264/MPEG-4 AVC Video (*.mp4)",
    "AVI Video (*.avi)",
    "WMV Video (*.wmv)",
    "Divx Video (*.avi)",
    "Xvid Video (*.avi)",
    "DV - NTSC -Digital Video Format (*.dv)",
    "DV - PAL -Digital Video Format (*.dv)",
};
constexpr std::array<const char*, 7> kVideo27{
    "MP3 MPEG Layer-3 Audio (*.mp3)", "AAC Advenced Audio Codec (*.aac)",
    "M4A MPEG-4 Audio (*.m4a)",       "WMA - Windows Meida Audio (*.wma)",
    "WAV - Waveform Audio (*.wav)",   "OGG Vorbis Audio Codec (*.ogg)",
    "AC-3 Audio Codec (*.ac3)",
};

// Each entry's number equals its index: profileName indexes by a code's category while
// profileCodeOfName and allProfileCodes build codes from the stored number, so a mismatch would
// keep codes from round-tripping. The video edition has 122 profiles in all.
constexpr std::array<CategoryEntry, 28> kVideoTable{{
    {0, "Apple iPod", kVideo0},
    {1, "Apple iPhone", kVideo1},
    {2, "Apple TV", kVideo2},
    {3, "GPhone", kVideo3},
    {4, "Sony PSP", kVideo4},
    {5, "Sony PS3", kVideo5},
    {6, "Microsoft Zune", kVideo6},
    {7, "Sony Walkman", kVideo7},
    {8, "Archos", kVideo8},
    {9, "Creative Zen", kVideo9},
    {10, "iRiver", kVideo10},
    {11, "Sandisk Sansa", kVideo11},
    {12, "Microsoft xbox 360", kVideo12},
    {13, "Nitendeo WII", kVideo13},
    {14, "Mobile Phone", kVideo14},
    {15, "BlackBerry", kVideo15},
    {16, "Nokia", kVideo16},
    {17, "Windows Mobile", kVideo17},
    {18, "Quick Time Video - MOV", kVideo18},
    {19, "Flash Video", kVideo19},
    {20, "Toshiba Gigabeat", kVideo20},
    {21, "HD Video", kVideo21},
    {22, "DVD Video", kVideo22},
    {23, "SVCD Video", kVideo23},
    {24, "VCD Video", kVideo24},
    {25, "Matroska Video - MKV", kVideo25},
    {26, "General Video formates", kVideo26},
    {27, "General Audio formates", kVideo27},
}};

// The MKV edition's categories are the video edition's MKV, general video and general audio
// categories under new numbers.
constexpr std::array<CategoryEntry, 3> kMkvTable{{
    {0, "Matroska Video - MKV", kVideo25},
    {1, "General Video formates", kVideo26},
    {2, "General Audio formates", kVideo27},
}};

} // namespace

// Returns a view of a static array, so the span stays valid for the whole run; any edition other
// than Mkv gets the video table.
std::span<const CategoryEntry> categoryTable(Edition edition) {
    if (edition == Edition::Mkv) {
        return kMkvTable;
    }
    return kVideoTable;
}

// No padding: code 5 gives "formatInfo5", code 2602 gives "formatInfo2602".
QString profileSection(int code) {
    return QStringLiteral("formatInfo") + QString::number(code);
}

QString profileName(Edition edition, int code) {
    // Negative codes are refused first; past this check category and position are both
    // non-negative, so only their upper bounds need testing.
    if (code < 0) {
        return {};
    }
    const auto table = categoryTable(edition);
    const int category = categoryOfCode(code);
    const int position = positionOfCode(code);
    // Example: video code 401 is category 4, position 1, the second name in that category; code
    // 2900 fails here as there are only 28 categories, and code 199 fails below as category 1 has
    // five names.
    if (category >= static_cast<int>(table.size())) {
        return {};
    }
    const auto& profiles = table[static_cast<size_t>(category)].profiles;
    if (position >= static_cast<int>(profiles.size())) {
        return {};
    }
    return QString::fromUtf8(profiles[static_cast<size_t>(position)]);
}

int profileCodeOfName(Edition edition, const QString& name) {
    // Only the wanted name is trimmed; table names are compared as written, with case ignored. The
    // search runs through every name in table order and the first match wins.
    const QString wanted = name.trimmed();
    for (const CategoryEntry& category : categoryTable(edition)) {
        for (size_t i = 0; i < category.profiles.size(); ++i) {
            if (wanted.compare(QString::fromUtf8(category.profiles[i]), Qt::CaseInsensitive) == 0) {
                // The code is built from the entry's number, not a running index; in the MKV
                // edition position 2 of category 1 gives 102, while the same name in the video
                // edition gives 2602.
                return profileCode(category.number, static_cast<int>(i));
            }
        }
    }
    // -1 can never collide with a real code, since every built code is zero or more.
    return -1;
}

QList<int> allProfileCodes(Edition edition) {
    // Codes come out grouped by category and rising by position within each, 122 for the video
    // edition and 19 for MKV; none repeats, because positions stay below 100.
    QList<int> codes;
    for (const CategoryEntry& category : categoryTable(edition)) {
        for (size_t i = 0; i < category.profiles.size(); ++i) {
            codes.append(profileCode(category.number, static_cast<int>(i)));
        }
    }
    return codes;
}

} // namespace quarn
