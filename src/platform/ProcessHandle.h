#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace platform {

// Raised when a child process cannot be started (missing file, not executable, fork failure).
class ProcessStartError : public std::runtime_error {
public:
    explicit ProcessStartError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

struct ProcessOptions {
    QString program;                        // absolute path of the executable
    QStringList arguments;                  // passed as they are: never through a shell
    std::optional<QStringList> environment; // "KEY=VALUE" entries; absent: inherit ours
    QString workingDirectory;               // empty: inherit ours
    bool mergeStderrIntoStdout = false;     // one merged output stream
};

struct ProcessExit {
    bool crashed = false; // ended by a signal
    int code = 0;         // exit status, or the signal number when crashed
};

// One child process. Shared between the worker thread that reads and waits for it and the main thread
// that may cancel it; every member is safe to call from any thread.
//
// The child runs in a process group of its own; terminate() signals the whole group, so helpers the
// tool starts (yt-dlp's ffmpeg) stop too. A child that has been reaped is never signalled again.
// Should this program end while the group runs, however it ends, the child guard (ChildGuard.h) stops it.
// Whether termination was requested is remembered: ffmpeg catches SIGTERM and exits with status 255,
// so "did we ask it to stop" is what tells a cancel from a failure.
class ProcessHandle : public std::enable_shared_from_this<ProcessHandle> {
public:
    static std::shared_ptr<ProcessHandle> create(ProcessOptions options);
    // Dropping the last reference to a running handle terminates its group, waits at most 100 ms, then
    // kills it; the final reap happens in the background. No zombie is left behind.
    ~ProcessHandle();

    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    const ProcessOptions& options() const { return m_options; }

    // Starts the child. Throws ProcessStartError (with the system's reason, e.g. "No such file or
    // directory"). Starting twice throws. The child gets /dev/null as standard input, default signal
    // handling, and none of our other file descriptors.
    void start();

    bool hasStarted() const;
    bool isRunning() const; // started and not yet reaped
    qint64 pid() const;     // 0 before start

    // SIGTERM to the child's process group (SIGKILL with kill()). Remembers the request even when the
    // child has not started yet or has already ended; a later start() is then refused with
    // ProcessStartError. Never signals a reaped child.
    void terminate();
    void kill();
    bool terminationRequested() const;

    // Blocking readers; call from a worker thread, once per handle. Lines are split on raw bytes
    // ('\n', and '\r' too when splitOnCarriageReturn), so a multi-byte character is never cut; the line
    // terminator is not included; a last line without terminator is delivered at end of stream.
    // Returns when both streams are closed (the handlers run on the calling thread). A second call, or a
    // call before start(), returns at once without reading.
    using LineHandler = std::function<void(const QByteArray& line)>;
    void readLines(const LineHandler& onStdout, const LineHandler& onStderr, bool splitOnCarriageReturn = false);
    // Reads both streams to their end and returns them (stderr empty when merged).
    std::pair<QByteArray, QByteArray> readAll();

    // Blocks until the child ends and reaps it. Safe to call more than once and from several threads at
    // once (all get the same result). On a handle that never started it returns {false, -1} at once.
    // When a stop was requested, whatever is left of the child's group is killed before the reap.
    ProcessExit waitForExit();
    // Waits at most timeoutMs; absent when the child is still running.
    std::optional<ProcessExit> waitForExit(int timeoutMs);

    // Terminates every child process still running (the application calls this when it quits):
    // SIGTERM to each group, up to two seconds for them to end, then SIGKILL for the rest. Blocks for at
    // most about three seconds. Later start() calls are not refused.
    static void terminateAll();

private:
    explicit ProcessHandle(ProcessOptions options);
    struct State;
    ProcessOptions m_options;
    std::unique_ptr<State> d;
};

// Convenience: start, read everything, wait. Throws ProcessStartError.
struct ProcessOutput {
    ProcessExit exit;
    QByteArray standardOutput;
    QByteArray standardError;
};
ProcessOutput runToCompletion(const std::shared_ptr<ProcessHandle>& process);

} // namespace platform
