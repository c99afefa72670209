#pragma once

#include <QObject>

#include <functional>

// Coalesces refresh requests: any number of schedule() calls within one turn of the event loop run the
// refresh once, on the next turn.
class RefreshScheduler : public QObject {
    Q_OBJECT
public:
    RefreshScheduler(std::function<void()> refresh, QObject* parent);

    void schedule();
    bool isPending() const { return m_pending; }
    // Runs a pending refresh now (tests, and views that must be current before they are shown).
    void flush();
    int refreshCount() const { return m_count; }

private:
    void run();

    std::function<void()> m_refresh;
    bool m_pending = false;
    int m_count = 0;
};
