#include "platform/ProcessHandle.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

using platform::ProcessExit;
using platform::ProcessHandle;
using platform::ProcessOptions;
using platform::ProcessStartError;

namespace {

// The tests drive /bin/sh scripts as their own child programs: they stand for any tool that prints,
// starts helpers of its own, or ignores SIGTERM.
std::shared_ptr<ProcessHandle> shell(const QString& script, bool merge = false)
{
    ProcessOptions options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), script};
    options.mergeStderrIntoStdout = merge;
    return ProcessHandle::create(options);
}

// State letter from /proc/<pid>/stat, or 0 when the process is gone.
char processState(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : 0;
}

bool processGoneOrZombie(qint64 pid)
{
    const char state = processState(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10); // the polling interval of this wait
    }
    return true;
}

// Whether the process ignores SIGTERM (its `trap '' TERM` is in place), read from /proc/<pid>/status.
bool ignoresTerminate(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("SigIgn:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (qulonglong(1) << (SIGTERM - 1))) != 0;
        }
    }
    return false;
}

// Reads lines on a thread of its own and lets the test wait for a given line.
class LineReader {
public:
    explicit LineReader(std::shared_ptr<ProcessHandle> process) : m_process(std::move(process))
    {
        m_thread = std::thread([this] {
            m_process->readLines(
                [this](const QByteArray& line) {
                    std::lock_guard lock(m_mutex);
                    m_lines.push_back(line);
                    m_changed.notify_all();
                },
                [](const QByteArray&) {});
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
        });
    }
    ~LineReader()
    {
        m_process->kill();
        if (m_thread.joinable())
            m_thread.join();
    }

    QByteArray waitForLine(int index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return m_done || static_cast<int>(m_lines.size()) > index; });
        return static_cast<int>(m_lines.size()) > index ? m_lines[index] : QByteArray();
    }
    bool waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_done; });
    }

private:
    std::shared_ptr<ProcessHandle> m_process;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QByteArray> m_lines;
    bool m_done = false;
};

} // namespace

TEST(ProcessHandle, ExitCodesAndSignals)
{
    struct Case {
        const char* script;
        bool crashed;
        int code;
    };
    const Case cases[] = {
        {"exit 0", false, 0},
        {"exit 3", false, 3},
        {"exit 255", false, 255},
        {"kill -TERM $$", true, SIGTERM},
        {"kill -KILL $$", true, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto process = shell(QString::fromUtf8(c.script));
        const auto output = platform::runToCompletion(process);
        EXPECT_EQ(output.exit.crashed, c.crashed);
        EXPECT_EQ(output.exit.code, c.code);
        EXPECT_FALSE(process->isRunning());
        EXPECT_FALSE(process->terminationRequested());
    }
}

TEST(ProcessHandle, SeparateAndMergedStreams)
{
    const QString script = QStringLiteral("echo out1; echo err1 >&2; echo out2");
    const auto separate = platform::runToCompletion(shell(script));
    EXPECT_EQ(separate.standardOutput, QByteArray("out1\nout2\n"));
    EXPECT_EQ(separate.standardError, QByteArray("err1\n"));

    auto merged = shell(script, true);
    merged->start();
    std::vector<QByteArray> out;
    std::vector<QByteArray> err;
    merged->readLines([&](const QByteArray& l) { out.push_back(l); }, [&](const QByteArray& l) { err.push_back(l); });
    EXPECT_EQ(out, (std::vector<QByteArray>{"out1", "err1", "out2"}));
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(merged->waitForExit().code, 0);
}

TEST(ProcessHandle, BothStreamsBusyDoNotDeadlock)
{
    // Far more than a pipe buffer on stderr before anything on stdout: a reader that drained stdout
    // first would wait forever.
    const auto output = platform::runToCompletion(
        shell(QStringLiteral("head -c 3000000 /dev/zero >&2; head -c 2000000 /dev/zero; head -c 1000 /dev/zero >&2")));
    EXPECT_EQ(output.exit.code, 0);
    EXPECT_EQ(output.standardOutput.size(), 2000000);
    EXPECT_EQ(output.standardError.size(), 3001000);
}

TEST(ProcessHandle, LinesSplitAcrossChunksKeepMultiByteCharacters)
{
    // "é" is \303\251; the pauses make the bytes arrive in separate reads, cutting the character in two.
    const QString script =
        QStringLiteral("printf 'ab'; sleep 0.2; printf 'c\\nx\\303'; sleep 0.2; printf '\\251y\\r\\n\\n'; sleep 0.2; "
                       "printf 'p1\\rp2\\r'; sleep 0.2; printf '\\nlast'");
    struct Case {
        bool splitOnCarriageReturn;
        std::vector<QByteArray> lines;
    };
    const Case cases[] = {
        {false, {"abc", "x\xc3\xa9y", "", "p1\rp2", "last"}},
        {true, {"abc", "x\xc3\xa9y", "", "p1", "p2", "last"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.splitOnCarriageReturn);
        auto process = shell(script);
        process->start();
        std::vector<QByteArray> lines;
        process->readLines([&](const QByteArray& l) { lines.push_back(l); }, {}, c.splitOnCarriageReturn);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(QString::fromUtf8(lines.at(1)), QStringLiteral("x\u00e9y"));
        EXPECT_EQ(process->waitForExit().code, 0);
    }
}

TEST(ProcessHandle, EnvironmentWorkingFolderAndEmptyInput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessOptions options;
    options.program = QStringLiteral("/bin/sh");
    // Arguments reach the child as they are: no shell sees the second one.
    options.arguments = {QStringLiteral("-c"), QStringLiteral("echo \"$FOO|$HOME|$1\"; pwd; /bin/cat; echo end"),
                         QStringLiteral("sh"), QStringLiteral("a b; $(touch x) 'c'")};
    options.environment = QStringList{QStringLiteral("FOO=bar baz")};
    options.workingDirectory = dir.path();
    const auto output = platform::runToCompletion(ProcessHandle::create(options));
    EXPECT_EQ(output.exit.code, 0);
    EXPECT_EQ(output.standardOutput,
              QByteArray("bar baz||a b; $(touch x) 'c'\n") + QFile::encodeName(dir.path()) + "\nend\n");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x"))));
}

TEST(ProcessHandle, MissingOrNotExecutableProgramThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plainFile = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(plainFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\necho hi\n");
    }
    QFile::setPermissions(plainFile, QFile::ReadOwner | QFile::WriteOwner);

    struct Case {
        QString program;
        QString workingDirectory;
        QString errnoText;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("missing")), {}, QStringLiteral("No such file or directory")},
        {plainFile, {}, QStringLiteral("Permission denied")},
        {dir.path(), {}, QStringLiteral("Permission denied")},
        {QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("gone")), QStringLiteral("does not exist")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        ProcessOptions options;
        options.program = c.program;
        options.workingDirectory = c.workingDirectory;
        auto process = ProcessHandle::create(options);
        try {
            process->start();
            FAIL() << "started";
        } catch (const ProcessStartError& error) {
            EXPECT_TRUE(error.message().contains(c.program)) << error.what();
            EXPECT_TRUE(error.message().contains(c.errnoText)) << error.what();
        }
        EXPECT_FALSE(process->hasStarted());
        EXPECT_FALSE(process->isRunning());
        EXPECT_EQ(process->pid(), 0);
    }
}

TEST(ProcessHandle, StartingTwiceThrows)
{
    auto process = shell(QStringLiteral("exit 0"));
    process->start();
    EXPECT_THROW(process->start(), ProcessStartError);
    EXPECT_EQ(process->waitForExit().code, 0);
}

TEST(ProcessHandle, TerminateBeforeStartRefusesStart)
{
    auto process = shell(QStringLiteral("echo should not run"));
    process->terminate();
    EXPECT_TRUE(process->terminationRequested());
    EXPECT_THROW(process->start(), ProcessStartError);
    EXPECT_FALSE(process->hasStarted());
    EXPECT_EQ(process->pid(), 0);
    // Readers and waiters of a handle that never ran return at once.
    EXPECT_EQ(process->readAll(), (std::pair<QByteArray, QByteArray>{}));
    EXPECT_TRUE(process->waitForExit(0).has_value());
}

TEST(ProcessHandle, TerminateFromAnotherThreadWhileReading)
{
    auto process = shell(QStringLiteral("echo started; sleep 30; echo never"));
    process->start();
    EXPECT_TRUE(process->isRunning());
    EXPECT_FALSE(process->terminationRequested());

    std::atomic<bool> readerDone = false;
    std::vector<QByteArray> lines;
    std::mutex linesMutex;
    std::thread reader([&] {
        process->readLines(
            [&](const QByteArray& line) {
                std::lock_guard lock(linesMutex);
                lines.push_back(line);
            },
            {});
        readerDone = true;
    });
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(linesMutex);
        return !lines.empty();
    }));
    std::thread canceller([&] { process->terminate(); });
    canceller.join();
    reader.join(); // the reader returns once the child is gone

    const ProcessExit exit = process->waitForExit();
    EXPECT_TRUE(exit.crashed);
    EXPECT_EQ(exit.code, SIGTERM);
    EXPECT_TRUE(process->terminationRequested());
    EXPECT_FALSE(process->isRunning());
    EXPECT_EQ(lines, std::vector<QByteArray>{"started"});
    // Repeated waits give the same answer.
    EXPECT_EQ(process->waitForExit().code, SIGTERM);
    EXPECT_EQ(process->waitForExit(0)->code, SIGTERM);
}

TEST(ProcessHandle, GroupChildDiesToo)
{
    // The shell starts a helper of its own and waits for it, as yt-dlp does with ffmpeg.
    auto process = shell(QStringLiteral("sleep 30 & echo $!; wait"));
    process->start();
    LineReader reader(process);
    bool ok = false;
    const qint64 grandchild = reader.waitForLine(0).toLongLong(&ok);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(processGoneOrZombie(grandchild));

    process->terminate();
    EXPECT_TRUE(reader.waitForEnd());
    EXPECT_TRUE(process->waitForExit().crashed);
    EXPECT_TRUE(waitFor([&] { return processGoneOrZombie(grandchild); }));
}

TEST(ProcessHandle, HelperIgnoringTerminateIsKilledWhenItsParentEndsAfterAStop)
{
    // The helper ignores SIGTERM and outlives the shell; once a stop was requested, the group is
    // killed before the shell is reaped, so no helper keeps running on its own.
    auto process = shell(QStringLiteral("(trap '' TERM; exec sleep 30) & echo $!; sleep 0.3; wait"));
    process->start();
    LineReader reader(process);
    bool ok = false;
    const qint64 helper = reader.waitForLine(0).toLongLong(&ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(waitFor([&] { return ignoresTerminate(helper); }));
    process->terminate();
    process->waitForExit();
    EXPECT_TRUE(waitFor([&] { return processGoneOrZombie(helper); }));
}

TEST(ProcessHandle, ReapedChildIsNeverSignalled)
{
    // Have a new child take the reaped child's pid (and with it the process group id): a handle that
    // still signalled its old pid would hit the new child. Other processes may grab the pid first, so
    // this tries a few times.
    QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    std::shared_ptr<ProcessHandle> first;
    std::shared_ptr<ProcessHandle> second;
    for (int attempt = 0; attempt < 20 && !second; ++attempt) {
        first = shell(QStringLiteral("exit 7"));
        first->start();
        ASSERT_EQ(first->waitForExit().code, 7);
        if (!lastPid.open(QIODevice::WriteOnly))
            GTEST_SKIP() << "cannot choose the next pid here";
        lastPid.write(QByteArray::number(first->pid() - 1));
        lastPid.close();
        auto candidate = shell(QStringLiteral("sleep 30"));
        candidate->start();
        if (candidate->pid() == first->pid())
            second = candidate;
        else
            candidate->kill();
    }
    if (!second)
        GTEST_SKIP() << "other processes kept taking the pid";

    first->terminate();
    first->kill();
    EXPECT_TRUE(first->terminationRequested());
    EXPECT_EQ(first->waitForExit().code, 7);
    EXPECT_FALSE(second->waitForExit(500).has_value()) << "the new child was signalled";
    EXPECT_TRUE(second->isRunning());
    EXPECT_FALSE(second->terminationRequested());
    second->kill();
    EXPECT_EQ(second->waitForExit().code, SIGKILL);
}

TEST(ProcessHandle, TerminateAfterExitIsRememberedAndHarmless)
{
    auto process = shell(QStringLiteral("exit 0"));
    process->start();
    process->readAll();
    const ProcessExit exit = process->waitForExit();
    process->terminate();
    EXPECT_TRUE(process->terminationRequested());
    EXPECT_EQ(process->waitForExit().code, exit.code);
    EXPECT_FALSE(process->waitForExit().crashed);
}

TEST(ProcessHandle, TimedAndConcurrentWaits)
{
    auto process = shell(QStringLiteral("sleep 30"));
    process->start();
    EXPECT_FALSE(process->waitForExit(0).has_value());
    EXPECT_FALSE(process->waitForExit(100).has_value());

    std::vector<std::thread> waiters;
    std::atomic<int> signalledExits = 0;
    std::atomic<int> startedWaiters = 0;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            ++startedWaiters;
            const ProcessExit exit = process->waitForExit();
            if (exit.crashed && exit.code == SIGKILL)
                ++signalledExits;
        });
    }
    ASSERT_TRUE(waitFor([&] { return startedWaiters == 4; }));
    // Whether a thread has got inside waitForExit cannot be seen from outside: a short pause lets them
    // all block there, so the kill finds concurrent waiters (the waits are correct either way).
    QThread::msleep(50);
    process->kill();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(signalledExits, 4);
}

TEST(ProcessHandle, ChildrenDoNotInheritOtherChildrensPipes)
{
    auto holder = shell(QStringLiteral("sleep 30"));
    holder->start();
    // Lists the shell's own open fds: 0, 1 and 2 only.
    const auto output = platform::runToCompletion(shell(QStringLiteral("ls /proc/$$/fd; exit 0")));
    EXPECT_EQ(output.standardOutput, QByteArray("0\n1\n2\n"));
    holder->kill();
    holder->waitForExit();
}

TEST(ProcessHandle, TerminateAllStopsEveryLiveChild)
{
    auto polite = shell(QStringLiteral("sleep 30"));
    auto stubborn = shell(QStringLiteral("trap '' TERM; echo ready; sleep 30"));
    polite->start();
    stubborn->start();
    LineReader reader(stubborn);
    ASSERT_EQ(reader.waitForLine(0), QByteArray("ready"));

    ProcessHandle::terminateAll();

    EXPECT_FALSE(polite->isRunning());
    EXPECT_FALSE(stubborn->isRunning());
    EXPECT_EQ(polite->waitForExit().code, SIGTERM);
    EXPECT_EQ(stubborn->waitForExit().code, SIGKILL); // ignored the polite request
    EXPECT_TRUE(polite->terminationRequested());
    EXPECT_TRUE(stubborn->terminationRequested());
}

TEST(ProcessHandle, DroppingARunningHandleLeavesNoProcess)
{
    qint64 pid = 0;
    {
        auto process = shell(QStringLiteral("trap '' TERM; sleep 30"));
        process->start();
        pid = process->pid();
        // Drop it only once the trap is in place, so that the polite stop is ignored.
        ASSERT_TRUE(waitFor([&] { return ignoresTerminate(pid); }));
    }
    // Reaped (not a zombie) by the handle, even though it ignored SIGTERM.
    EXPECT_TRUE(waitFor([&] { return processState(pid) == 0; }));
}
