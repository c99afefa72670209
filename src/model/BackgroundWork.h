#pragma once

#include <functional>

// How the model hands work to the worker pool and results back to the main thread.
//
// Background work runs on platform::WorkerPool; results come back through platform::postToMainThread,
// in the order they were posted, and each finds the model again through a QPointer it captured, so a
// result for a released model is dropped, never dereferenced.
namespace modelwork {

// Runs task on the worker pool (blocking engine calls).
void runInBackground(std::function<void()> task);

// Runs fn on the main thread, after everything posted here before (by any thread).
void postToMainThread(std::function<void()> fn);

} // namespace modelwork
