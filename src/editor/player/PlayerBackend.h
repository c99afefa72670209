#pragma once

#include <QObject>

#include <functional>

// Qt Multimedia's GStreamer backend, made ready once per process away from the main thread.
//
// The first Qt Multimedia object of a process (a video sink, an audio output, a player) makes Qt start
// GStreamer on the thread that creates it: GStreamer reads its plugin registry, or rebuilds it when there is
// no cache yet (seconds), Qt loads its media plugin with the many libraries it links, and the plugins of
// the device providers and audio sinks it probes are loaded. Done on the main thread, that froze the window
// at the first file load of a session. prepare() does that work as one task on platform::WorkerPool; the
// editor's player makes its Qt Multimedia objects once it has ended, and what is left for the main thread
// then is Qt's own set-up, without loading anything.
//
// Everything here is called on the main thread, with the application object in place.
namespace playerbackend {

// Starts making the backend ready, once per process; later calls do nothing. The application calls it at
// start-up; the player calls it too, in case nobody has. The task never waits on the main thread.
void prepare();
// Whether the backend is ready.
bool isReady();
// Runs fn once the backend is ready: at once when it is, else from the event loop when it becomes ready,
// unless receiver is destroyed before. Starts preparing when nobody has.
void whenReady(QObject* receiver, std::function<void()> fn);

} // namespace playerbackend
