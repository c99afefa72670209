#pragma once

#include <functional>

// How the model hands work to the worker pool and results back to the main thread.
//
// Background work runs on platform::WorkerPool. Results come back through one mailbox object that lives
// on the main thread: posted functions run there in the order they were posted, and each finds the model
// again through a QPointer it captured, so a result for a released model is dropped, never dereferenced.
// Every hand-off passes through a std::mutex, which makes the ordering between the threads visible to
// ThreadSanitizer (Qt's own queues synchronise with a futex the tool cannot see when Qt itself is not
// instrumented).
namespace modelwork {

// Runs task on the worker pool (blocking engine calls).
void runInBackground(std::function<void()> task);

// Runs fn on the main thread, after everything posted here before (by any thread).
void postToMainThread(std::function<void()> fn);

} // namespace modelwork
