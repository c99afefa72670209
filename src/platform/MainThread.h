#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>

namespace platform {

// Runs fn on the main thread, after what was posted before from the same thread (FIFO per producer).
// When receiver is destroyed before fn runs, fn is dropped, never called. The receiver must live on the
// main thread (models and views do). Always queued: even when called on the main thread, fn runs later
// from the event loop, never inline. A null receiver drops fn.
// Take the QPointer on the main thread when the work starts and hand it to the worker: a raw pointer to
// an object that may already be gone must never be turned into a QPointer on another thread.
void postToMainThread(const QPointer<QObject>& receiver, std::function<void()> fn);

// Same, with the application object as receiver.
void postToMainThread(std::function<void()> fn);

bool isMainThread();

// A dedicated pool for blocking work (waits on child processes, file work). Its size does not depend on
// the number of cores, so a long download and a conversion never starve a link analysis: 16 threads,
// idle threads expire after five minutes. Tasks still running when the application object is destroyed
// are waited for before it goes (after its event loop has ended), so no task outlives it.
class WorkerPool {
public:
    static QThreadPool& pool();
    static void run(std::function<void()> task);
    // For tests and shutdown: waits until every queued task has ended.
    static bool waitForDone(int timeoutMs = -1);
};

} // namespace platform
