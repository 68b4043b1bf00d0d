#include "ui/widgets/WindowFit.h"

#include <QDir>
#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace quarn {

QSize defaultWindowSize(QSize designed, QSize needed, QSize available) {
    QSize size = designed.expandedTo(needed);
    if (!available.isEmpty()) {
        size = size.boundedTo(available);
    }
    return size;
}

void fitWindow(QWidget* window, QSize designed, WindowResize resize) {
    window->ensurePolished();
    if (QLayout* layout = window->layout()) {
        layout->activate();
    }
    QSize available;
    if (const QScreen* screen = window->screen()) {
        // Less the window's frame: known once the window exists, else at least a title bar.
        QSize frame = window->frameGeometry().size() - window->size();
        if (!window->windowHandle()) {
            frame = QSize(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
        }
        available = screen->availableGeometry().size() - frame;
    }
    const QSize size = defaultWindowSize(designed, window->sizeHint(), available);
    if (resize == WindowResize::Fixed) {
        window->setFixedSize(size);
    } else {
        // A fixed size set before is undone; the layout's minimum stays the window's.
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->setMinimumSize(window->minimumSizeHint());
        window->resize(size);
    }
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
    }
    layOutNow(window);
}

void layOutNow(QWidget* window) {
    // A hidden widget lays out its children only when shown; each layout is run here, the
    // outer ones first (findChildren lists a parent before its children).
    if (QLayout* layout = window->layout()) {
        layout->activate();
    }
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (QLayout* layout = w->layout(); layout && w->window() == window) {
            layout->invalidate();
            layout->activate();
        }
    }
}

QString middleElided(const QString& text, const QFontMetrics& metrics, int width) {
    // Whole when its width in whole pixels fits, as every column and label is measured: the
    // fraction of a pixel a scaled font adds is no reason to cut "Converted with losses".
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    return metrics.elidedText(text, Qt::ElideMiddle, std::max(0, width));
}

QString elidedPath(const QString& path, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(path) <= width) {
        return path;
    }
    const QString native = QDir::toNativeSeparators(path);
    const int cut = native.lastIndexOf(QDir::separator());
    if (cut < 0) {
        return middleElided(path, metrics, width);
    }
    const QString name = native.mid(cut); // with its separator
    const QString ellipsis(QChar(0x2026));
    const int nameWidth = metrics.horizontalAdvance(ellipsis + name);
    if (nameWidth > width) {
        return middleElided(name.mid(1), metrics, width);
    }
    // The folder is shortened in its middle to the room the name leaves.
    const QString folder = native.left(cut);
    const QString shortFolder = metrics.elidedText(
        folder, Qt::ElideMiddle, width - nameWidth + metrics.horizontalAdvance(ellipsis));
    return (shortFolder.isEmpty() ? ellipsis : shortFolder) + name;
}

// ------------------------------------------------------------------------------ ElidedLabel

namespace {
// Below the font's height: room for an underscore, which at a fractional scale (1.5×) reaches
// under the font's descent as drawn; at whole scales the font's height holds it.
int underscoreRoom(const QWidget* w) {
    const qreal ratio = w->devicePixelRatioF();
    return ratio != std::floor(ratio) ? 2 : 0;
}
} // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : ElidedLabel(QString(), parent) {}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    // Room for a few letters on each side of the ellipsis.
    const QSize whole = QLabel::minimumSizeHint();
    const int some = fontMetrics().horizontalAdvance(QStringLiteral("Wi\u2026Wi")) +
                     contentsMargins().left() + contentsMargins().right() + 2 * margin();
    return QSize(std::min(whole.width(), some), whole.height() + underscoreRoom(this));
}

QSize ElidedLabel::sizeHint() const {
    return QLabel::sizeHint() + QSize(0, underscoreRoom(this));
}

bool ElidedLabel::isElided() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const bool elided = isElided();
    // The tool tip follows what is shown: the whole text while it is shortened.
    const QString tip = elided ? text() : QString();
    if (toolTip() != tip) {
        setToolTip(tip);
    }
    QPainter p(this);
    // Not clipped to the text's height: an underscore may reach below the font's descent.
    style()->drawItemText(
        &p, room, int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextDontClip,
        palette(), isEnabled(), middleElided(text(), fontMetrics(), room.width()),
        foregroundRole());
}

// ------------------------------------------------------------------------------ FittingComboBox

FittingComboBox::FittingComboBox(QWidget* parent) : QComboBox(parent) {
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateTip(); });
}

int comboTextRoom(const QComboBox* box) {
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    opt.subControls = QStyle::SC_All;
    QStyle* style = box->style();
    const QRect field =
        style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    const QRect arrow =
        style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
    // Skins draw the arrow over the field's end: the text stops where the arrow begins.
    int right = field.right();
    if (arrow.isValid() && arrow.left() > field.left()) {
        right = std::min(right, arrow.left() - 1);
    }
    return std::max(0, right - field.left() + 1);
}

QString FittingComboBox::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, comboTextRoom(this));
}

void FittingComboBox::paintEvent(QPaintEvent* event) {
    if (isEditable()) {
        QComboBox::paintEvent(event); // the line edit shows the text and scrolls it
        return;
    }
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void FittingComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    updateTip();
}

void FittingComboBox::setHint(const QString& hint) {
    // An editable box's tool tip is its own but for the hint: a hint taken away goes with it.
    if (hint.isEmpty() && !m_hint.isEmpty() && isEditable()) {
        setToolTip(QString());
    }
    m_hint = hint;
    updateTip();
}

void FittingComboBox::updateTip() {
    QStringList tip;
    if (!isEditable() && shownText() != currentText()) {
        tip << currentText();
    }
    if (!m_hint.isEmpty()) {
        tip << m_hint;
    }
    if (!isEditable() || !m_hint.isEmpty()) {
        setToolTip(tip.join(QLatin1Char('\n')));
    }
}

QSize FittingComboBox::sizeHint() const {
    // Qt's own size for the minimum contents length, widened by what the widest entry needs
    // beyond that length (the frame, arrow and padding stay Qt's).
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    const int least = minimumContentsLength() * metrics.horizontalAdvance(QLatin1Char('X'));
    const QSize qtSize = QComboBox::sizeHint();
    return QSize(qtSize.width() + std::max(0, widest - least), qtSize.height());
}

QSize FittingComboBox::minimumSizeHint() const {
    return QComboBox::sizeHint();
}

// ------------------------------------------------------------------------------ ShapeBox

ShapeBox::ShapeBox(QSize shape, QWidget* parent) : QWidget(parent), m_shape(shape) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ShapeBox::setWidget(QWidget* widget) {
    m_widget = widget;
    place();
}

void ShapeBox::resizeEvent(QResizeEvent*) {
    place();
}

void ShapeBox::place() {
    if (m_widget) {
        // Exactly the shape, as large as the box allows, centred (an odd pixel left over goes
        // below or to the right): equal margins on both sides would leave it a pixel off.
        const QSize fitted = m_shape.scaled(size(), Qt::KeepAspectRatio);
        m_widget->setGeometry(QRect(
            QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    }
}

} // namespace quarn
