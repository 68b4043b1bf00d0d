// The encoder's named video presets ("libx264-psp", "libx264-ipod", the classic libx264
// presets, ...), each translated to options today's libx264 understands: generic codec
// options (b, maxrate, bufsize, g, bf, refs, level, ...) and the private "preset" and
// "x264-params". Pure functions, any thread.
#pragma once

#include "media/ffwrap.h"

#include <QString>
#include <QStringList>

namespace quarn {

// Adds the options of preset `name` to opts; false when no preset has that name.
bool applyPreset(const QString& name, ff::Dictionary& opts);

} // namespace quarn
