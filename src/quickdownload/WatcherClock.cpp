/*
 * Runs callbacks from Qt timers that are children of one owner object, so destroying the clock
 * ends them all. Delayed calls are also kept in a table by token, which is how they are cancelled.
 */
#include "quickdownload/WatcherClock.h"

#include <QHash>
#include <QObject>
#include <QTimer>

namespace {

class SystemWatcherClock final : public WatcherClock {
public:
    void startRepeating(int intervalMs, std::function<void()> tick) override
    {
        auto* timer = new QTimer(&m_owner);
        timer->setInterval(intervalMs);
        timer->setTimerType(Qt::CoarseTimer);
        QObject::connect(timer, &QTimer::timeout, &m_owner, std::move(tick));
        timer->start();
    }

    Token schedule(int delayMs, std::function<void()> fn) override
    {
        // Counting up first makes 1 the first token; 0 is never handed out.
        const Token token = ++m_lastToken;
        auto* timer = new QTimer(&m_owner);
        timer->setSingleShot(true);
        timer->setInterval(delayMs);
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, token, fn = std::move(fn)] {
            // The entry goes before fn runs, so cancelling this token inside fn does nothing.
            // deleteLater keeps the timer, and the callable it holds, alive until the call is
            // over.
            if (QTimer* done = m_pending.take(token))
                done->deleteLater();
            fn();
        });
        m_pending.insert(token, timer);
        timer->start();
        return token;
    }

    void cancel(Token token) override
    {
        if (QTimer* timer = m_pending.take(token)) {
            timer->stop();
            timer->deleteLater();
        }
    }

private:
    QObject m_owner; // parent of every timer: they go with the clock
    QHash<Token, QTimer*> m_pending;
    Token m_lastToken = 0;
};

} // namespace

std::shared_ptr<WatcherClock> makeSystemWatcherClock()
{
    return std::make_shared<SystemWatcherClock>();
}
