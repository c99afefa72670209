#include "model/BackgroundWork.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace modelwork {

namespace {

std::mutex& handoff()
{
    static std::mutex mutex;
    return mutex;
}

// Everything the calling thread wrote before is visible to the thread that calls acquire() later.
void release()
{
    std::lock_guard guard(handoff());
}

void acquire()
{
    std::lock_guard guard(handoff());
}

// Functions posted to the main thread. The queued call that wakes it carries no data of ours: the
// functions themselves pass through the mutex-guarded queue.
class Mailbox : public QObject {
    Q_OBJECT
public:
    static Mailbox& shared()
    {
        static Mailbox* mailbox = [] {
            auto* created = new Mailbox; // lives for the whole run
            if (QCoreApplication* app = QCoreApplication::instance(); app && created->thread() != app->thread())
                created->moveToThread(app->thread());
            return created;
        }();
        return *mailbox;
    }

    void post(std::function<void()> fn)
    {
        {
            std::lock_guard guard(m_lock);
            m_queue.push_back(std::move(fn));
        }
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain()
    {
        for (;;) {
            std::function<void()> fn;
            {
                std::lock_guard guard(m_lock);
                if (m_queue.empty())
                    return;
                fn = std::move(m_queue.front());
                m_queue.pop_front();
            }
            fn();
        }
    }

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
};

} // namespace

void runInBackground(std::function<void()> task)
{
    // The mailbox comes to exist on the calling (main) thread, before any task can post to it.
    Mailbox::shared();
    // Built before the release: the pool thread reads it after its acquire.
    std::function<void()> wrapper = [shared = std::make_shared<std::function<void()>>(std::move(task))] {
        acquire();
        (*shared)();
    };
    release();
    platform::WorkerPool::run(std::move(wrapper));
}

void postToMainThread(std::function<void()> fn)
{
    Mailbox::shared().post(std::move(fn));
}

} // namespace modelwork

#include "BackgroundWork.moc"
