// The category icons of the two editions (20 × 20 pixels, one per category number), painted
// in code so no picture file can go missing. The same number gives the same picture every
// time. Any thread (QImage only).
#pragma once

#include "core/GlobalObject.h"

#include <QImage>

namespace quarn {

inline constexpr int CategoryIconSize = 20;

// The icon of category `number` of the edition; a plain grey square for a number the edition
// doesn't have.
QImage categoryIcon(Edition edition, int number);

} // namespace quarn
