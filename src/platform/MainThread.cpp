#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

// Work crosses threads in both directions through queues guarded by a std::mutex: the posting thread
// pushes under the lock, the receiving thread pops under it. Qt only carries a wake-up that holds no data
// of ours. Besides keeping the order, this makes every hand-off visible to ThreadSanitizer, which cannot
// see through Qt's own event and task queues when Qt is not built with it.

namespace platform {

namespace {

void handleApplicationEnd();

struct Posted {
    QPointer<QObject> receiver;
    bool hasReceiver = false;
    std::function<void()> fn;
};

// Lives on the main thread; runs what other threads (or the main thread itself) posted, in order.
class Mailbox : public QObject {
public:
    // The mailbox of the current application object, made on first use. Null without an application.
    static Mailbox* forApplication()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        handleApplicationEnd();
        {
            std::lock_guard guard(s_lock);
            if (s_mailbox && s_owner == app)
                return s_mailbox;
        }
        // One per application object. It is made and moved to the main thread outside s_lock (moving
        // sends it an event, and its event handler takes s_lock), one thread at a time, and published
        // under s_lock.
        std::lock_guard making(s_makeLock);
        {
            std::lock_guard guard(s_lock);
            if (s_mailbox && s_owner == app)
                return s_mailbox;
        }
        auto* mailbox = new Mailbox;
        if (mailbox->thread() != app->thread())
            mailbox->moveToThread(app->thread());
        std::lock_guard guard(s_lock);
        s_mailbox = mailbox;
        s_owner = app;
        return mailbox;
    }

    // Called while the application object is being destroyed: what was posted and has not run is dropped (it
    // can never run now, nor in a later application object, even one made at the same address). The mailbox
    // itself is kept: another thread may be posting to it at this moment.
    static void retire()
    {
        Mailbox* mailbox = nullptr;
        {
            std::lock_guard guard(s_lock);
            mailbox = s_mailbox;
            if (mailbox)
                s_retired->push_back(mailbox);
            s_mailbox = nullptr;
            s_owner = nullptr;
        }
        if (!mailbox)
            return;
        std::deque<Posted> dropped;
        {
            std::lock_guard guard(mailbox->m_lock);
            dropped.swap(mailbox->m_queue);
        }
    }

    void post(Posted posted)
    {
        // The wake-up is made before the lock is released, so the main thread, which takes the lock
        // before Qt deletes the event, sees the event whole.
        auto* wakeUp = new QEvent(QEvent::User);
        {
            std::lock_guard guard(m_lock);
            m_queue.push_back(std::move(posted));
        }
        QCoreApplication::postEvent(this, wakeUp);
    }

protected:
    bool event(QEvent* event) override
    {
        // The mailbox may have been made by another thread: taking the lock it was published under first
        // makes it visible here whole; then the queue's lock makes the wake-up, written by the posting thread,
        // visible.
        {
            std::lock_guard made(s_lock);
        }
        {
            std::lock_guard guard(m_lock);
        }
        if (event->type() != QEvent::User)
            return QObject::event(event);
        runOne();
        return true;
    }

private:
    // One wake-up per posted function, so a function that spins a nested event loop lets the functions
    // posted after it run there, as queued calls would.
    void runOne()
    {
        Posted posted;
        {
            std::lock_guard guard(m_lock);
            if (m_queue.empty())
                return;
            posted = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (posted.hasReceiver && posted.receiver.isNull())
            return;
        posted.fn();
    }

    std::mutex m_lock;
    std::deque<Posted> m_queue;

    static inline std::mutex s_lock;
    static inline std::mutex s_makeLock;
    static inline Mailbox* s_mailbox = nullptr;
    static inline const QCoreApplication* s_owner = nullptr; // compared only, never followed
    // Kept, never followed again; the list itself is never destroyed, so they stay reachable to the end.
    static inline std::vector<Mailbox*>* s_retired = new std::vector<Mailbox*>;
};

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
    // The runnables still waiting or running read this pool's queue: wait for them while it exists
    // (QThreadPool's own destructor would wait too, but only after the queue is gone).
    ~Pool() override { waitForDone(); }

    void push(std::function<void()> task)
    {
        // One runnable per task; each takes the oldest task waiting. Made before the lock is released, like
        // the main thread's wake-ups, so the pool thread that deletes it has seen it whole.
        QRunnable* runnable = QRunnable::create([this] { runOne(); });
        {
            std::lock_guard guard(m_lock);
            m_tasks.push_back(std::move(task));
        }
        start(runnable);
    }

private:
    void runOne()
    {
        std::function<void()> task;
        {
            std::lock_guard guard(m_lock);
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }

    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
};

Pool& sharedPool()
{
    static Pool pool;
    return pool;
}

// Work still running when the application object goes would meet Qt's application state half destroyed
// (a logging category made on a worker thread reads the application's folder, for one). So the pool's
// tasks end before: QCoreApplication's destructor calls its post routines first, as it waits for Qt's own
// global pool. By then the event loop has ended and the application has stopped its child processes on
// aboutToQuit. Then what was posted to the main thread and has not run is dropped.
std::mutex endLock;
const QCoreApplication* endRegisteredFor = nullptr; // compared only, never followed

void applicationEnding()
{
    sharedPool().waitForDone();
    {
        // Anything posted or started from here on registers again, and Qt calls the post routines
        // added meanwhile too.
        std::lock_guard guard(endLock);
        endRegisteredFor = nullptr;
    }
    Mailbox::retire();
}

void handleApplicationEnd()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    std::lock_guard guard(endLock);
    if (endRegisteredFor == app)
        return;
    qAddPostRoutine(&applicationEnding);
    endRegisteredFor = app;
}

} // namespace

void postToMainThread(const QPointer<QObject>& receiver, std::function<void()> fn)
{
    if (receiver.isNull() || !fn)
        return;
    // The receiver is only checked again on the main thread, right before fn runs (it may be destroyed
    // there at this very moment); posting never touches the object itself.
    if (Mailbox* mailbox = Mailbox::forApplication())
        mailbox->post(Posted{receiver, true, std::move(fn)});
}

void postToMainThread(std::function<void()> fn)
{
    if (!fn)
        return;
    // No QPointer to the application here: making one on a worker thread would touch the object. The
    // mailbox belongs to the application and goes with it.
    if (Mailbox* mailbox = Mailbox::forApplication())
        mailbox->post(Posted{{}, false, std::move(fn)});
}

bool isMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QThreadPool& WorkerPool::pool()
{
    return sharedPool();
}

void WorkerPool::run(std::function<void()> task)
{
    if (!task)
        return;
    handleApplicationEnd();
    sharedPool().push(std::move(task));
}

bool WorkerPool::waitForDone(int timeoutMs)
{
    return sharedPool().waitForDone(timeoutMs);
}

} // namespace platform
