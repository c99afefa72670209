#pragma once

#include <QObject>

#include <functional>

// How a view follows its model: any number of change signals in one event-loop turn cause one refresh.
// request() (or a signal connected with follow()) marks the view stale and queues one call of the refresh
// for when control returns to the event loop; further requests before that call add nothing. flush()
// runs a pending refresh at once (for code that reads the view right after changing the model).
// Lives on the thread of its parent, the view.
class CoalescedRefresh : public QObject {
    Q_OBJECT
public:
    CoalescedRefresh(std::function<void()> refresh, QObject* parent);

    void request();
    void flush();
    bool isPending() const { return m_pending; }
    // Refreshes run so far (tests count them).
    int refreshCount() const { return m_count; }

    // Requests a refresh at each of these signals of sender.
    template <typename Sender, typename... Signals> void follow(const Sender* sender, Signals... signals)
    {
        (connect(sender, signals, this, &CoalescedRefresh::request), ...);
    }

private:
    std::function<void()> m_refresh;
    bool m_pending = false;
    int m_count = 0;
};
