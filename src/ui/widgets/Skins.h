// The seven skins: a style sheet template filled with each skin's colours, plus a palette.
// Every window takes the application-wide skin, so applying one restyles them all.
// UI thread only.
#pragma once

#include <QColor>
#include <QString>

namespace quarn {

inline constexpr int SkinCount = 7;

struct SkinColors {
    QColor window;     // window background
    QColor panel;      // buttons, headers, disabled fields
    QColor light;      // top of gradients
    QColor dark;       // frames
    QColor base;       // edit fields and lists
    QColor alt;        // alternate list rows (the list tints)
    QColor groupBg;    // group boxes
    QColor accent;     // selection, progress, hover
    QColor accentDeep; // group captions
    QColor accentText; // text on the accent
    QColor text;
    QColor disabled;
};

// The skin's caption as shown in the "&Skin" menu ("Default", "Gray", …); index 0..6.
QString skinCaption(int index);
const SkinColors& skinColors(int index);
// The style sheet of a skin (index outside 0..6: the first skin).
QString skinStyleSheet(int index);

// Gives the application the skin; an index outside 0..6 gives the first skin. Returns the
// index applied.
int applySkin(int index);
// The index last applied (0 before any).
int currentSkin();

// Registers the pictures and style sheets compiled into this library; call once at start.
void initAppearanceResources();

} // namespace quarn
