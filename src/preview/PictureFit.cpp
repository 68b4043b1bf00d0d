/*
 * Places a picture inside a box without changing its shape. The axis where the picture is larger
 * relative to the box fills the box. The other axis gets equal margins on both sides.
 */
#include "preview/PictureFit.h"

#include <cmath>

namespace quarn {

QRect fittedRect(const QSize& picture, const QRect& box) {
    if (picture.isEmpty() || box.isEmpty()) {
        return {};
    }
    const double a = double(picture.width()) / box.width();
    const double b = double(picture.height()) / box.height();
    // std::nearbyint rounds halves to even in the default rounding mode.
    if (a >= b) {
        const int margin = int(std::nearbyint((box.height() - picture.height() / a) / 2.0));
        return QRect(box.left(), box.top() + margin, box.width(), box.height() - 2 * margin);
    }
    // Example: 720x576 in 370x253 gives a ≈ 1.946 and b ≈ 2.277, so the height fills. The margin
    // is (370 − 316.25) / 2 = 26.875, which rounds to 27, and the width is 316.
    const int margin = int(std::nearbyint((box.width() - picture.width() / b) / 2.0));
    return QRect(box.left() + margin, box.top(), box.width() - 2 * margin, box.height());
}

QSize fittedSize(const QSize& shown, const QSize& box) {
    return fittedRect(shown, QRect(QPoint(), box)).size();
}

} // namespace quarn
