// The about box: program icon, product name with version text, and a link to the web site.
// Created the first time "&About" is chosen and reused. UI thread only.
#pragma once

#include <QDialog>

#include <QLabel>

namespace quarn {

class TGlobalObject;

// A label that shows an address, blue and underlined, red while the mouse is over it, and
// opens the address in the web browser when clicked.
class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    TLinkLabel(const QString& address, QWidget* parent = nullptr);
    void setAddress(const QString& address);

signals:
    void clicked(const QString& address);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHover(bool hover);
    QString m_address;
};

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    // Fills the box from the context; call before each showing.
    void prepare(const TGlobalObject& context);

    QLabel* lblProduct() const { return m_lblProduct; }
    TLinkLabel* lblLink() const { return m_lblLink; }

private:
    QLabel* m_lblProduct;
    TLinkLabel* m_lblLink;
};

} // namespace quarn
