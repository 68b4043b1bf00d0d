#include "ui/widgets/EditorPreview.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <memory>
#include <mutex>

#include <exception>

namespace quarn {

TEditorSurface::TEditorSurface(QWidget* parent) : TFrameSurface(parent) {
    setBackground(Qt::black);
}

void TEditorSurface::setCropOutline(QSize source, QMargins crop) {
    const std::lock_guard lock(m_outlineMutex);
    m_source = source;
    m_crop = crop;
}

QRect TEditorSurface::outlineRect(QSize shown, QSize source, QMargins crop) {
    if (shown.isEmpty() || source.isEmpty()) {
        return {};
    }
    const double sx = double(shown.width()) / source.width();
    const double sy = double(shown.height()) / source.height();
    const int left = int(crop.left() * sx);
    const int top = int(crop.top() * sy);
    const int right = shown.width() - int(crop.right() * sx);
    const int bottom = shown.height() - int(crop.bottom() * sy);
    // One pixel in from the cut on each side, so the 2-pixel pen stays on the kept picture.
    return QRect(QPoint(left + 1, top + 1), QPoint(right - 2, bottom - 2));
}

void TEditorSurface::present(const QImage& picture, int64_t pts) {
    QSize source;
    QMargins crop;
    {
        const std::lock_guard lock(m_outlineMutex);
        source = m_source;
        crop = m_crop;
    }
    const QRect outline = outlineRect(picture.size(), source, crop);
    if (!outline.isValid()) {
        TFrameSurface::present(picture, pts);
        return;
    }
    QImage shown = picture; // the sink's own copy; painting detaches it from the player's
    {
        QPainter p(&shown);
        p.setPen(QPen(QColor(0, 128, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(outline).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    TFrameSurface::present(shown, pts);
}

void applyEditsOnHook(QImage& frame, const JobEdits& edits,
                      const std::function<void(const QString&)>& log) {
    if (frame.format() != QImage::Format_RGB888) {
        return;
    }
    try {
        ApplyJobEdits(
            FramePicture{frame.bits(), frame.width(), frame.height(), int(frame.bytesPerLine())},
            edits);
    } catch (const std::exception& e) {
        if (log) {
            log(QCoreApplication::translate("quarn::EditorPreview", "Error occurs OnHook: ") +
                QString::fromUtf8(e.what()));
        }
        throw;
    }
}

namespace {

// Lines an editor's hook writes on the player's video thread wait here, behind a lock, until a
// timer on the UI thread hands them on: the video thread never posts to the UI thread. A hook
// that fails on every frame cannot fill memory: beyond kMostWaiting lines the newest are
// dropped until the timer has come.
struct HookLines {
    static constexpr size_t kMostWaiting = 100;
    std::mutex mutex;
    std::deque<QString> waiting;
};

} // namespace

std::function<void(const QString&)> routeEditorLog(TFFPlayer& player, QObject* context,
                                                   std::function<void(const QString&)> deliver) {
    QObject::connect(&player, &TFFPlayer::OnLog, context, deliver);
    auto lines = std::make_shared<HookLines>();
    auto* collect = new QTimer(context);
    collect->setInterval(50);
    QObject::connect(collect, &QTimer::timeout, context, [lines, deliver = std::move(deliver)] {
        std::deque<QString> taken;
        {
            const std::lock_guard lock(lines->mutex);
            taken.swap(lines->waiting);
        }
        for (const QString& line : taken) {
            deliver(line);
        }
    });
    collect->start();
    return [lines](const QString& line) {
        const std::lock_guard lock(lines->mutex);
        if (lines->waiting.size() < HookLines::kMostWaiting) {
            lines->waiting.push_back(line);
        }
    };
}

QLabel* editorLabel(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

QLabel* playerTimeLabel(QWidget* parent, const char* name, const QString& description,
                        const QString& widest) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAccessibleDescription(description);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(widest) + 2 * l->margin());
    return l;
}

QPushButton* editorButton(QWidget* parent, const char* name, const QString& text, int minWidth) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(true); // Return presses the button that has the focus
    b->setMinimumSize(minWidth, 26);
    return b;
}

} // namespace quarn
