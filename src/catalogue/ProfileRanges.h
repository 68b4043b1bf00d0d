// The ranges a profile's stored values must lie in before they reach an encoder: a frame rate
// of a million or a picture of 99999999999 pixels is not a setting but a damaged file, and the
// encoders would fail on it with words of their own (or, worse, convert for hours).
#pragma once

#include <QString>
#include <QStringList>

namespace quarn {

// Why `value` stored under the para key `key` is out of range, naming the key and the allowed
// range ("paraFrameRate=1000000 is out of range: the frame rate goes from 1 to 240 fps.");
// empty when it lies in range, is "as source", is zero (no option: the encoder's own value), or
// is not a number (the builder's other rules deal with those), and for keys without a range.
// Values below the range are refused like those above it, whatever their size. A frame size's
// sides go from 2 to 8192.
QString profileValueProblem(const QString& key, const QString& value);

// The top of the constant quality scale of a stored video encoder (51 for x264's and x265's RF,
// 63 for the CRF of VP9 and AV1; the scales start at 0); -1 for an encoder without one.
int qualityScaleMax(const QString& encoder);
// The quality box's entries: "Bit rate" (nothing stored) and a few common qualities.
QStringList videoQualityEntries();

// Whether a stored video encoder reaches a target size (two passes: x264 and x265).
bool reachesTargetSize(const QString& encoder);
// The target size box's entries: "Off" (nothing stored) and common sizes in MB (a mail, a CD,
// a DVD).
QStringList targetSizeEntries();

} // namespace quarn
