// Helpers for the player tests: a sink that records what it was handed, a recorder of the
// player's events, and waiting on the UI thread's event loop with a deadline.
#pragma once

#include "media/FrameSink.h"
#include "media/TFFPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace quarn::test {

// Serves the UI thread's events until `done` holds or `ms` have passed; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        // Events that the player's threads emit reach the recorders' lambdas only here, as queued
        // events run on this thread; without this pass the recorded vectors never grow.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // Calls done() again instead of reusing the loop's last result, so a condition met during the
    // final pass still counts as met.
    return done();
}

inline void serveEvents(int ms) {
    // The condition never holds, so this always serves events for the full time.
    waitUntil([] { return false; }, ms);
}

// The player's threads call present and clear while the test reads on the UI thread, so every
// access to the recorded state takes m_mutex, and readers return copies.
class RecordingSink : public FrameSink {
public:
    explicit RecordingSink(QSize size = QSize(80, 60)) : m_size(size) {}
    void present(const QImage& picture, int64_t pts) override {
        std::lock_guard lock(m_mutex);
        m_last = picture;
        m_times.push_back(pts);
    }
    void clear() override {
        std::lock_guard lock(m_mutex);
        // The times are kept, so count() goes on counting every picture presented across clears.
        m_last = QImage();
        ++m_clears;
    }
    // No lock is needed because m_size is set only in the constructor.
    QSize surfaceSize() const override { return m_size; }

    QImage last() const {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    std::vector<int64_t> times() const {
        std::lock_guard lock(m_mutex);
        return m_times;
    }
    size_t count() const {
        std::lock_guard lock(m_mutex);
        return m_times.size();
    }
    int clears() const {
        std::lock_guard lock(m_mutex);
        return m_clears;
    }

private:
    QSize m_size;
    mutable std::mutex m_mutex;
    QImage m_last;
    std::vector<int64_t> m_times;
    int m_clears = 0;
};

// Records every event of a player (UI thread).
struct EventRecorder {
    std::vector<int64_t> positions;
    std::vector<TPlayState> states;
    std::vector<QString> log;
    std::vector<TFileOpenEvent> opened;

    // The player is the context of each connection, so the lambdas run on its thread only when
    // events are served there.
    explicit EventRecorder(TFFPlayer& player, QSize screen = QSize()) {
        QObject::connect(&player, &TFFPlayer::OnPosition, &player,
                         [this](qint64 p) { positions.push_back(p); });
        QObject::connect(&player, &TFFPlayer::OnState, &player,
                         [this](TPlayState s) { states.push_back(s); });
        QObject::connect(&player, &TFFPlayer::OnLog, &player,
                         [this](const QString& l) { log.push_back(l); });
        QObject::connect(&player, &TFFPlayer::OnFileOpen, &player,
                         [this, screen](TFileOpenEvent* e) {
                             // A non-empty screen is written into the event before it is copied,
                             // so the player reads these sizes back as the answer.
                             if (!screen.isEmpty()) {
                                 e->AScreenWidth = screen.width();
                                 e->AScreenHeight = screen.height();
                             }
                             opened.push_back(*e);
                         });
    }
    int count(TPlayState s) const { return int(std::count(states.begin(), states.end(), s)); }
    // Empties all four records, so later checks see only what arrives afterwards.
    void clear() {
        positions.clear();
        states.clear();
        log.clear();
        opened.clear();
    }
};

} // namespace quarn::test
