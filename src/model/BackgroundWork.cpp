#include "model/BackgroundWork.h"

#include "platform/MainThread.h"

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

}  // namespace

void runInBackground(std::function<void()> task)
{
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
    std::function<void()> wrapper = [shared = std::make_shared<std::function<void()>>(std::move(fn))] {
        acquire();
        (*shared)();
    };
    release();
    platform::postToMainThread(std::move(wrapper));
}

}  // namespace modelwork
