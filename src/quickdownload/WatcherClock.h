#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

// The clipboard watcher's time: its repeating poll and its delayed settle step. The application uses the
// system clock (main-thread timers); tests move a hand-driven clock. Main thread only.
class WatcherClock {
public:
    using Token = quint64;

    virtual ~WatcherClock() = default;

    // Calls tick every intervalMs until the clock goes. Each tick runs from the event loop, never inside
    // another tick.
    virtual void startRepeating(int intervalMs, std::function<void()> tick) = 0;
    // Calls fn once after delayMs unless cancelled first. Returns a token for cancel().
    virtual Token schedule(int delayMs, std::function<void()> fn) = 0;
    // Drops a scheduled call; nothing for a token that already ran or was cancelled.
    virtual void cancel(Token token) = 0;
};

// Main-thread timers of the event loop.
std::shared_ptr<WatcherClock> makeSystemWatcherClock();
