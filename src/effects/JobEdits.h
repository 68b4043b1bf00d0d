// A job's edits of the picture (text watermark, image watermark, colour) and the step that
// applies them to a decoded frame.
//
// JobEdits is a plain value: the job record of a list row holds one, the watermark and effects
// editor writes it, and the conversion hook and the editors' previews read it.
//
// Threads: ApplyJobEdits runs on the encoder's worker thread (one call at a time per encoder)
// and, for the previews, on the players' video threads, possibly at the same time. It reads the
// JobEdits it is given and writes only the picture; the caller keeps both alive and unchanged
// during the call. It needs a QGuiApplication to exist (fonts) but never touches a widget.
#pragma once

#include "effects/FrameEffects.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace quarn {

struct JobEdits {
    // Text watermark: one line, empty means none. The font's size is in points and is drawn at
    // 96 dots per inch on the frame (12 points give a character height of 16 pixels).
    QString WaterText;
    QFont WaterFont = QFont(QStringLiteral("MS Sans Serif"), 8);
    QColor WaterFontColor = QColor(Qt::black);
    int WaterTextLeft = 0; // top-left corner of the character cell, in source-frame pixels
    int WaterTextTop = 0;
    int WaterTextLeftPercent = 0; // the same position in per cent of the frame (editor only)
    int WaterTextTopPercent = 0;

    // Image watermark: path of a BMP file (or a .png or .jpg picture), empty means none. A PNG
    // picture's pixels each weigh in by their own opacity on top of WaterImageAlpha.
    QString WaterImage;
    int WaterImageLeft = 0; // top-left corner in source-frame pixels
    int WaterImageTop = 0;
    int WaterImageLeftPercent = 0; // editor only
    int WaterImageTopPercent = 0;
    int WaterImageAlpha = 168; // 0 ... 255
    int WaterImageMode = bmAlphaBlend;

    // Colour edits (see FrameEffects.h). The defaults change nothing: ApplyJobEdits skips the
    // colour adjustment at brightness 255, contrast 0 and saturation 255, and exposure 0.
    int Brightness = 255; // 0 ... 512
    int Contrast = 0;     // -100 ... 100
    int Saturation = 255; // 0 ... 512
    int Exposure = 0;     // -255 ... 512

    // The colour edits come after the text (and so change it too) / after the image.
    bool ProcessText = false;
    bool ProcessImage = false;
};

// True when the job changes the picture at all, so that its conversion needs the frame hook.
bool hasEdits(const JobEdits& job);

// Why the picture at `path` cannot serve as a watermark image (it cannot be opened, or read as
// the picture its name's extension says); empty when it can. Any thread.
QString watermarkImageProblem(const QString& path);

// Applies the job's edits to the picture in place, in the order its two flags select:
//   ProcessText ProcessImage  order
//   no          no            colour, text, image
//   yes         no            text, colour, image
//   no          yes           image, colour, text
//   yes         yes           text, image, colour
// The picture's channels must be in R, G, B order (the text colour depends on it).
// Throws std::runtime_error when the watermark image cannot be read (a BMP file, or a PNG or
// JPEG picture named .png, .jpg or .jpeg); the picture is then left untouched (the file is
// checked before any step draws).
void ApplyJobEdits(const FramePicture& picture, const JobEdits& job);

} // namespace quarn
