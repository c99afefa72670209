#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace platform {

void postToMainThread(const QPointer<QObject>& receiver, std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (receiver.isNull() || !fn || !app)
        return;
    // The call is queued on the application object, so posting never touches the receiver itself (it may be
    // destroyed on the main thread at this very moment); whether it still exists is checked on the main thread,
    // right before fn runs. Queued calls from one thread keep their order.
    QMetaObject::invokeMethod(
        app,
        [receiver, fn = std::move(fn)] {
            if (!receiver.isNull())
                fn();
        },
        Qt::QueuedConnection);
}

void postToMainThread(std::function<void()> fn)
{
    postToMainThread(QPointer<QObject>(QCoreApplication::instance()), std::move(fn));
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
