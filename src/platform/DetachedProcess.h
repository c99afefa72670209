#pragma once

#include "platform/ProcessHandle.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Programs that must outlive the call that started them and the application itself: a browser asked to
// open a page, the desktop's settings panel. Unlike ProcessHandle, nothing here ever stops the child.
//
// The child gets a session of its own (so it keeps running when we quit), /dev/null as standard input,
// output and error, default signal handling and none of our file descriptors. Arguments are passed as
// they are, never through a shell. The child is reaped in the background: no zombie is left behind.

// Starts program and returns its pid. Throws ProcessStartError when it cannot be started (missing file,
// not executable).
qint64 startDetached(const QString& program, const QStringList& arguments);

// Starts program the same way and waits for it to end, at most timeoutMs (blocking: call it on a worker
// thread). Throws ProcessStartError when it cannot be started; absent when it still runs after timeoutMs
// (it is left running).
std::optional<ProcessExit> runDetached(const QString& program, const QStringList& arguments, int timeoutMs);

} // namespace platform
