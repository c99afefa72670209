#pragma once

#include <functional>

// How the model hands work to the worker pool and results back to the main thread.
//
// Both go through the platform (platform::WorkerPool, platform::postToMainThread with the application
// object as receiver); a result finds the model again through a QPointer it captured, so a result for a
// released model is dropped. Each hand-off also passes through one std::mutex, which makes the
// ordering between the two threads visible to ThreadSanitizer: Qt's own queues synchronise with a futex
// the tool cannot see when Qt itself is not instrumented.
namespace modelwork {

// Runs task on the worker pool (blocking engine calls).
void runInBackground(std::function<void()> task);

// Runs fn on the main thread, after what this thread posted before.
void postToMainThread(std::function<void()> fn);

}  // namespace modelwork
