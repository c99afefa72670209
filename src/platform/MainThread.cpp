#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace platform {

void postToMainThread(QObject* receiver, std::function<void()> fn)
{
    if (!receiver || !fn)
        return;
    // A queued call lands in the event queue of the receiver's thread behind everything this thread
    // posted before; Qt discards it when the receiver is destroyed first.
    QMetaObject::invokeMethod(receiver, std::move(fn), Qt::QueuedConnection);
}

void postToMainThread(std::function<void()> fn)
{
    postToMainThread(QCoreApplication::instance(), std::move(fn));
}

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

class Pool : public QThreadPool {
public:
    Pool()
    {
        setObjectName(QStringLiteral("VantleWorkerPool"));
        // Fixed, not derived from the core count: every blocking wait (a download, a conversion, an
        // analysis) holds a thread, and they must not queue behind each other on a small machine.
        setMaxThreadCount(16);
        setExpiryTimeout(5 * 60 * 1000);
    }
};

} // namespace

QThreadPool& WorkerPool::pool()
{
    static Pool pool;
    return pool;
}

void WorkerPool::run(std::function<void()> task)
{
    if (task)
        pool().start(std::move(task));
}

bool WorkerPool::waitForDone(int timeoutMs)
{
    return pool().waitForDone(timeoutMs);
}

} // namespace platform
