// The splash window: borderless, centred, showing the edition's title picture at its own size;
// its one-second timer closes it at the first tick at which the main window is showing.
// UI thread only.
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace quarn {

// The picture the splash shows: "skin/videocover.jpg", then "skin/mkvcover.jpg" in `dataFolder`
// (the later one wins when both exist); the built-in picture when neither does.
QPixmap coverPicture(const QString& dataFolder);

class TfrmCover : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` is watched by the timer; the splash deletes itself when it closes.
    TfrmCover(const QString& dataFolder, QWidget* mainWindow);

    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_imgCover;
    QTimer m_timer;
    QPointer<QWidget> m_mainWindow;
};

} // namespace quarn
