/*
 * A clickable link label and the about box that uses it. TLinkLabel redraws itself on enter and
 * leave, emits clicked on a left release inside itself, and connects that signal to opening the
 * address. TfrmAbout builds its layout once; prepare() fills the name and link and sets the size
 * before each showing.
 */
#include "ui/app/WinAbout.h"

#include "core/GlobalObject.h"
#include "ui/widgets/Desktop.h"
#include "ui/widgets/WindowFit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quarn {

TLinkLabel::TLinkLabel(const QString& address, QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setAddress(address);
    // The label connects to its own signal, so every link opens without its owner connecting
    // anything; the address travels with the signal, so a later setAddress() changes what opens.
    connect(this, &TLinkLabel::clicked, this, [](const QString& a) { openWebPage(a); });
}

void TLinkLabel::setAddress(const QString& address) {
    m_address = address;
    setText(address);
    setHover(false);
}

// Underline is set on every call; only the colour depends on hover, and each call replaces the
// whole style sheet.
void TLinkLabel::setHover(bool hover) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setStyleSheet(hover ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
}

void TLinkLabel::enterEvent(QEnterEvent*) {
    setHover(true);
}

void TLinkLabel::leaveEvent(QEvent*) {
    setHover(false);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the label before release opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked(m_address);
    }
}

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(tr("About"));
    auto* icon = new QLabel(this);
    // The icon picks its 128-pixel drawing on a screen of twice the density.
    icon->setPixmap(QIcon(QStringLiteral(":/app/quarn.png")).pixmap(QSize(64, 64)));
    icon->setFixedSize(64, 64);
    m_lblProduct = new QLabel(this);
    QFont bold = m_lblProduct->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    m_lblProduct->setFont(bold);
    // Empty until prepare() gives it the home page.
    m_lblLink = new TLinkLabel(QString(), this);
    auto* ok = new QPushButton(tr("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(m_lblProduct);
    text->addWidget(new QLabel(tr("Copyright \u00a9 Quarn Software"), this));
    text->addWidget(m_lblLink);
    // Keeps the labels at the top when the box is taller than they need.
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* all = new QVBoxLayout(this);
    // The top row takes the extra height, so the button row stays at the bottom.
    all->addLayout(top, 1);
    all->addLayout(buttons);
}

void TfrmAbout::prepare(const TGlobalObject& context) {
    // The two are joined with nothing between them.
    m_lblProduct->setText(context.ProductName() + context.VersionText());
    m_lblLink->setAddress(context.HomePage());
    // Wide enough for the product's name and the whole address.
    fitWindow(this, QSize(360, 190), WindowResize::Fixed);
}

} // namespace quarn
