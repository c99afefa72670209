#include "platform/ProcessHandle.h"
#include "platform/ChildGuard.h"
#include "platform/SpawnSupport.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// A pidfd lets any number of threads wait for the child with a timeout, without reaping it.
int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// The running-process list and its lock live for the whole process and are never destroyed: a worker
// task that starts a child while the program exits (after the static destructors ran) must still find
// them intact.
std::mutex& registryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<std::weak_ptr<ProcessHandle>>& registry()
{
    static auto* handles = new std::vector<std::weak_ptr<ProcessHandle>>;
    return *handles;
}

void registerHandle(const std::weak_ptr<ProcessHandle>& handle)
{
    std::lock_guard lock(registryMutex());
    auto& handles = registry();
    handles.erase(std::remove_if(handles.begin(), handles.end(), [](const auto& h) { return h.expired(); }),
                  handles.end());
    handles.push_back(handle);
}

// Splits a byte stream into lines; keeps the unfinished tail between chunks.
class LineSplitter {
public:
    LineSplitter(const ProcessHandle::LineHandler& handler, bool splitOnCarriageReturn)
        : m_handler(handler), m_splitOnCarriageReturn(splitOnCarriageReturn)
    {
    }

    void feed(const char* data, qsizetype size)
    {
        const char* position = data;
        const char* const end = data + size;
        while (position < end) {
            if (m_skipLineFeed) {
                m_skipLineFeed = false;
                if (*position == '\n') { // "\r\n" ends one line, not two
                    ++position;
                    continue;
                }
            }
            const char* stop = findTerminator(position, end);
            if (stop == end) {
                m_pending.append(position, end - position);
                return;
            }
            QByteArray line;
            if (m_pending.isEmpty()) {
                line = QByteArray(position, stop - position);
            } else {
                m_pending.append(position, stop - position);
                line = std::move(m_pending);
                m_pending = QByteArray();
            }
            if (*stop == '\n' && line.endsWith('\r'))
                line.chop(1);
            if (*stop == '\r')
                m_skipLineFeed = true;
            if (m_handler)
                m_handler(line);
            position = stop + 1;
        }
    }

    void finish()
    {
        if (!m_pending.isEmpty())
            deliver();
    }

private:
    const char* findTerminator(const char* from, const char* end) const
    {
        if (m_splitOnCarriageReturn)
            return std::find_if(from, end, [](char c) { return c == '\n' || c == '\r'; });
        const void* found = std::memchr(from, '\n', static_cast<size_t>(end - from));
        return found ? static_cast<const char*>(found) : end;
    }

    void deliver()
    {
        QByteArray line = std::move(m_pending);
        m_pending = QByteArray();
        if (m_handler)
            m_handler(line);
    }

    const ProcessHandle::LineHandler& m_handler;
    const bool m_splitOnCarriageReturn;
    QByteArray m_pending;
    bool m_skipLineFeed = false;
};

// Reads both pipes until both are closed, with poll() so that neither stream can stall the other.
// The fds are closed on return.
void pump(int outFd, int errFd, const std::function<void(const char*, qsizetype)>& onOut,
          const std::function<void(const char*, qsizetype)>& onErr)
{
    struct Guard {
        int& a;
        int& b;
        ~Guard()
        {
            closeFd(a);
            closeFd(b);
        }
    } guard{outFd, errFd};

    std::vector<char> buffer(64 * 1024);
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        if (outFd >= 0)
            fds[count++] = pollfd{outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[count++] = pollfd{errFd, POLLIN, 0};
        const int ready = ::poll(fds, count, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            const bool isOut = fds[i].fd == outFd;
            int& fd = isOut ? outFd : errFd;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0) {
                (isOut ? onOut : onErr)(buffer.data(), static_cast<qsizetype>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(fd);
            }
        }
    }
}

} // namespace

ProcessStartError::ProcessStartError(const QString& message) : std::runtime_error(message.toStdString()) {}

struct ProcessHandle::State {
    mutable std::mutex mutex; // guards everything below; reaping and signalling both happen under it
    bool started = false;
    bool reaped = false;
    bool terminationRequested = false;
    bool readerTaken = false;
    pid_t pid = 0;
    int pidFd = -1;
    int stdoutFd = -1;
    int stderrFd = -1;
    std::optional<ProcessExit> exit;

    // Called with the mutex held. Signals the child's group unless the child has been reaped.
    void signalGroup(int sig)
    {
        if (!started || reaped || pid <= 0)
            return;
        if (::kill(-pid, sig) != 0 && errno == ESRCH)
            ::kill(pid, sig); // the child left its group: signal at least the child itself
    }

    // Called with the mutex held. Reaps the child if it has ended; true when it is (now) reaped.
    bool tryReap()
    {
        if (reaped)
            return true;
        if (!started)
            return false;
        siginfo_t info;
        std::memset(&info, 0, sizeof info);
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno != ECHILD)
                return false;
            // Someone else reaped it (a SIGCHLD set to SIG_IGN, a stray waitpid(-1)): the status is lost.
            childguard::forget(pid);
            reaped = true;
            exit = ProcessExit{false, -1};
            return true;
        }
        if (info.si_pid == 0)
            return false;
        // The child has ended but still holds its pid (and its group id): last chance to make sure the
        // helpers it started are gone when we asked for a stop.
        if (terminationRequested)
            ::kill(-pid, SIGKILL);
        // Still a zombie, so its id cannot go to another process before the guard hears of it.
        childguard::forget(pid);
        int status = 0;
        pid_t r;
        do {
            r = ::waitpid(pid, &status, 0);
        } while (r < 0 && errno == EINTR);
        reaped = true;
        exit = r == pid ? exitFromStatus(status) : ProcessExit{false, -1};
        return true;
    }
};

std::shared_ptr<ProcessHandle> ProcessHandle::create(ProcessOptions options)
{
    return std::shared_ptr<ProcessHandle>(new ProcessHandle(std::move(options)));
}

ProcessHandle::ProcessHandle(ProcessOptions options) : m_options(std::move(options)), d(std::make_unique<State>()) {}

ProcessHandle::~ProcessHandle()
{
    std::unique_lock lock(d->mutex);
    closeFd(d->stdoutFd);
    closeFd(d->stderrFd);
    if (d->started && !d->tryReap()) {
        // Still running and nobody wants it any more: ask it to stop, give it a moment, then kill the
        // group. The final reap happens in the background so that the caller never waits for long.
        d->terminationRequested = true;
        d->signalGroup(SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!d->tryReap() && std::chrono::steady_clock::now() < deadline) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
        }
        if (!d->reaped) {
            d->signalGroup(SIGKILL);
            const pid_t pid = d->pid;
            std::thread([pid] {
                siginfo_t info;
                while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
                }
                childguard::forget(pid);
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            d->reaped = true; // handed over to the background reaper
        }
    }
    closeFd(d->pidFd);
}

void ProcessHandle::start()
{
    std::lock_guard lock(d->mutex);
    if (d->started)
        throw ProcessStartError(QStringLiteral("The process %1 has already been started.").arg(m_options.program));
    if (d->terminationRequested)
        throw ProcessStartError(
            QStringLiteral("The process %1 was not started because it was asked to stop.").arg(m_options.program));
    if (m_options.program.isEmpty())
        throw ProcessStartError(QStringLiteral("No program to start."));

    if (!m_options.workingDirectory.isEmpty() && !QFileInfo(m_options.workingDirectory).isDir())
        throw ProcessStartError(QStringLiteral("Could not start %1: the working folder %2 does not exist.")
                                    .arg(m_options.program, m_options.workingDirectory));

    const QByteArray program = QFile::encodeName(m_options.program);

    std::vector<QByteArray> argv;
    argv.push_back(program);
    for (const QString& argument : m_options.arguments)
        argv.push_back(argument.toLocal8Bit());
    CStringList cArgv(argv);

    std::optional<CStringList> cEnv;
    if (m_options.environment) {
        std::vector<QByteArray> env;
        for (const QString& entry : *m_options.environment)
            env.push_back(entry.toLocal8Bit());
        cEnv.emplace(env);
    }

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw ProcessStartError(QStringLiteral("Could not start %1: %2").arg(m_options.program, errnoText(errno)));
    if (!m_options.mergeStderrIntoStdout && ::pipe2(errPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw ProcessStartError(QStringLiteral("Could not start %1: %2").arg(m_options.program, errnoText(error)));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_options.mergeStderrIntoStdout ? outPipe[1] : errPipe[1],
                                     STDERR_FILENO);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Our fds are close-on-exec; this also covers any a library opened without it.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    const QByteArray workingDirectory = QFile::encodeName(m_options.workingDirectory);
    if (!m_options.workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    resetSignalsOnSpawn(&attr);
    posix_spawnattr_setpgroup(&attr, 0); // a process group of its own, led by the child
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, program.constData(), &actions, &attr, cArgv.data(), cEnv ? cEnv->data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(outPipe[1]);
    if (errPipe[1] >= 0)
        ::close(errPipe[1]);
    if (error != 0) {
        ::close(outPipe[0]);
        if (errPipe[0] >= 0)
            ::close(errPipe[0]);
        throw ProcessStartError(QStringLiteral("Could not start %1: %2").arg(m_options.program, errnoText(error)));
    }

    // The guard stops the child's group should this program end before it (SIGKILL included).
    childguard::watch(pid);
    d->started = true;
    d->pid = pid;
    d->pidFd = openPidFd(pid);
    d->stdoutFd = outPipe[0];
    d->stderrFd = errPipe[0];
    registerHandle(weak_from_this());
}

bool ProcessHandle::hasStarted() const
{
    std::lock_guard lock(d->mutex);
    return d->started;
}

bool ProcessHandle::isRunning() const
{
    std::lock_guard lock(d->mutex);
    return d->started && !d->reaped && !d->tryReap();
}

qint64 ProcessHandle::pid() const
{
    std::lock_guard lock(d->mutex);
    return d->pid;
}

void ProcessHandle::terminate()
{
    std::lock_guard lock(d->mutex);
    d->terminationRequested = true;
    d->signalGroup(SIGTERM);
}

void ProcessHandle::kill()
{
    std::lock_guard lock(d->mutex);
    d->terminationRequested = true;
    d->signalGroup(SIGKILL);
}

bool ProcessHandle::terminationRequested() const
{
    std::lock_guard lock(d->mutex);
    return d->terminationRequested;
}

void ProcessHandle::readLines(const LineHandler& onStdout, const LineHandler& onStderr, bool splitOnCarriageReturn)
{
    int outFd = -1;
    int errFd = -1;
    {
        std::lock_guard lock(d->mutex);
        if (d->readerTaken)
            return;
        d->readerTaken = d->started;
        std::swap(outFd, d->stdoutFd);
        std::swap(errFd, d->stderrFd);
    }
    LineSplitter out(onStdout, splitOnCarriageReturn);
    LineSplitter err(onStderr, splitOnCarriageReturn);
    pump(
        outFd, errFd, [&](const char* data, qsizetype size) { out.feed(data, size); },
        [&](const char* data, qsizetype size) { err.feed(data, size); });
    out.finish();
    err.finish();
}

std::pair<QByteArray, QByteArray> ProcessHandle::readAll()
{
    int outFd = -1;
    int errFd = -1;
    {
        std::lock_guard lock(d->mutex);
        if (d->readerTaken)
            return {};
        d->readerTaken = d->started;
        std::swap(outFd, d->stdoutFd);
        std::swap(errFd, d->stderrFd);
    }
    std::pair<QByteArray, QByteArray> result;
    pump(
        outFd, errFd, [&](const char* data, qsizetype size) { result.first.append(data, size); },
        [&](const char* data, qsizetype size) { result.second.append(data, size); });
    return result;
}

ProcessExit ProcessHandle::waitForExit()
{
    for (;;) {
        if (auto exit = waitForExit(-1))
            return *exit;
    }
}

std::optional<ProcessExit> ProcessHandle::waitForExit(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    pid_t pid;
    int pidFd;
    {
        std::lock_guard lock(d->mutex);
        if (!d->started)
            return ProcessExit{false, -1}; // never started: nothing to wait for
        if (d->tryReap())
            return d->exit;
        pid = d->pid;
        pidFd = d->pidFd;
    }
    for (;;) {
        int remaining = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = static_cast<int>(std::max<long long>(left, 0));
        }
        if (pidFd >= 0) {
            // Readable once the child has ended; nothing is reaped here.
            pollfd fd{pidFd, POLLIN, 0};
            ::poll(&fd, 1, remaining);
        } else if (remaining < 0) {
            siginfo_t info;
            ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(remaining, 10)));
        }
        {
            std::lock_guard lock(d->mutex);
            if (d->tryReap())
                return d->exit;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline)
            return std::nullopt;
    }
}

void ProcessHandle::terminateAll()
{
    std::vector<std::shared_ptr<ProcessHandle>> live;
    {
        std::lock_guard lock(registryMutex());
        for (const auto& weak : registry()) {
            if (auto handle = weak.lock())
                live.push_back(std::move(handle));
        }
    }
    for (const auto& handle : live)
        handle->terminate();
    // A short grace period for a clean stop (ffmpeg finishes its file), then the rest are killed.
    using Clock = std::chrono::steady_clock;
    const auto waitAll = [&live](Clock::time_point deadline) {
        std::vector<std::shared_ptr<ProcessHandle>> running;
        for (const auto& handle : live) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (!handle->waitForExit(static_cast<int>(std::max<long long>(left.count(), 0))))
                running.push_back(handle);
        }
        return running;
    };
    live = waitAll(Clock::now() + std::chrono::seconds(2));
    for (const auto& handle : live)
        handle->kill();
    waitAll(Clock::now() + std::chrono::seconds(1));
}

ProcessOutput runToCompletion(const std::shared_ptr<ProcessHandle>& process)
{
    process->start();
    ProcessOutput output;
    auto [out, err] = process->readAll();
    output.standardOutput = std::move(out);
    output.standardError = std::move(err);
    output.exit = process->waitForExit();
    return output;
}

} // namespace platform
