/*
 * Thin forwarding to the platform's worker pool and main-thread queue; each task is moved, not
 * copied.
 */
#include "model/BackgroundWork.h"

#include "platform/MainThread.h"

#include <utility>

namespace modelwork {

void runInBackground(std::function<void()> task)
{
    platform::WorkerPool::run(std::move(task));
}

void postToMainThread(std::function<void()> fn)
{
    platform::postToMainThread(std::move(fn));
}

} // namespace modelwork
