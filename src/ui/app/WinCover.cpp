/*
 * Shows the start-up picture. coverPicture() chooses the picture; TfrmCover sizes itself to it and
 * centres itself on each showing. Its timer closes it once the watched main window is visible, and
 * the close also deletes it.
 */
#include "ui/app/WinCover.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>

namespace quarn {

QPixmap coverPicture(const QString& dataFolder) {
    // The last that loads wins, so the search runs backwards and decodes one picture only (the
    // splash is on the start-up's path).
    for (const char* name : {"skin/mkvcover.jpg", "skin/videocover.jpg"}) {
        const QString path = QDir(dataFolder).filePath(QLatin1String(name));
        QPixmap picture;
        // Checking that the file exists first avoids a load attempt on a missing file. A file that
        // exists but fails to decode falls through to the next name.
        if (QFileInfo::exists(path) && picture.load(path)) {
            return picture;
        }
    }
    // The built-in picture, used when neither file loads.
    return QPixmap(QStringLiteral(":/app/cover.jpg"));
}

TfrmCover::TfrmCover(const QString& dataFolder, QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("TfrmCover"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_imgCover = new QLabel(this);
    m_imgCover->setObjectName(QStringLiteral("imgCover"));
    m_imgCover->setPixmap(coverPicture(dataFolder));
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // While the watched window is null or hidden, the splash stays open.
        if (m_mainWindow && m_mainWindow->isVisible()) {
            close();
        }
    });
}

void TfrmCover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window takes the picture's size; an empty picture gives an empty window.
    const QSize size = m_imgCover->pixmap().size();
    m_imgCover->setGeometry(0, 0, size.width(), size.height());
    setFixedSize(size);
    if (const QScreen* s = screen()) {
        // For example, on a 1920×1080 screen (centre 959,539) a 600×400 picture (centre 299,199)
        // moves to 660,340.
        move(s->geometry().center() - rect().center());
    }
    // The first check comes one second after showing.
    m_timer.start();
}

} // namespace quarn
