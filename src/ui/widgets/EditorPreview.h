// What the editors' previews share: a video surface that outlines the job's crop rectangle over
// the pictures it shows, and the hook step that applies a job's edits to a player's frame.
//
// The outline is painted on the shown copy of a picture, never into the frame the hook edits:
// the player's frame (its CurrentFrame) stays exactly what the conversion hook makes of the
// same decoded frame, and the user still sees where the crop cuts.
#pragma once

#include "effects/JobEdits.h"
#include "media/TFFPlayer.h"
#include "ui/widgets/FrameSurface.h"

#include <QMargins>
#include <QSize>

#include <functional>
#include <mutex>

class QLabel;
class QPushButton;

namespace quarn {

// What an editor needs from the main window.
struct EditorHost {
    QString libraryFolder;                         // named in library messages
    std::function<void(const QString&)> appendLog; // the player's diagnostic lines (UI thread)
};

class TEditorSurface : public TFrameSurface {
    Q_OBJECT
public:
    explicit TEditorSurface(QWidget* parent = nullptr);

    // UI thread: outline the crop margins (source-frame pixels: left, top, right, bottom) of a
    // source picture of `source` size; an empty size draws no outline.
    void setCropOutline(QSize source, QMargins crop);
    void clearCropOutline() { setCropOutline(QSize(), QMargins()); }

    // Video thread: the picture with the outline drawn on it, then shown as usual.
    void present(const QImage& picture, int64_t pts) override;

    // The outline's rectangle on a picture of `shown` size (a 2-pixel green pen draws it inside
    // the rectangle's edges). Any thread.
    static QRect outlineRect(QSize shown, QSize source, QMargins crop);

private:
    mutable std::mutex m_outlineMutex;
    QSize m_source;
    QMargins m_crop;
};

// Called by an editor's hook on the player's video thread: applies `edits` to the frame in
// place with ApplyJobEdits, exactly as the conversion hook does. When that fails (a watermark
// image that cannot be read) it hands "Error occurs OnHook: " and the reason to `log` and
// rethrows, so the player shows the frame as decoded and plays on. `log` must not wait for the
// UI thread.
void applyEditsOnHook(QImage& frame, const JobEdits& edits,
                      const std::function<void(const QString&)>& log);

// Routes an editor's diagnostic lines to `deliver` on the UI thread: the player's own (OnLog)
// directly, and returns the log for applyEditsOnHook, which leaves each line behind a lock
// without waiting; a timer of `context` delivers them within 50 ms (lines still waiting when
// `context` is destroyed are dropped).
std::function<void(const QString&)> routeEditorLog(TFFPlayer& player, QObject* context,
                                                   std::function<void(const QString&)> deliver);

// The editors' plain controls, for their layouts: a label, and a push button at least
// `minWidth` wide that is never the default button.
QLabel* editorLabel(QWidget* parent, const QString& text);
// The players' "Time:" and "Duration:" labels: never shortened, always as wide as `widest`
// (the longest text they show) in the label's font, so the window keeps room for them.
QLabel* playerTimeLabel(QWidget* parent, const char* name, const QString& description,
                        const QString& widest);
QPushButton* editorButton(QWidget* parent, const char* name, const QString& text,
                          int minWidth = 80);

} // namespace quarn
