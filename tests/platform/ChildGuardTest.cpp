// No child process group outlives the program that started it through ProcessHandle, however the program
// ends: killed (SIGKILL), or ending with its children still running. Helpers a child started in its group go
// too, one that ignores SIGTERM included, and so does the guard itself.
//
// The program is a child copy of this test program (the disabled test below); the test catches whatever it
// leaves running (OrphanCatcher), however deep.
#include "platform/ChildGuard.h"
#include "ProcessTree.h"
#include "TestEnvironment.h"
#include "platform/ProcessHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include <unistd.h>

using platform::ProcessHandle;
using platform::ProcessOptions;
using vantle::test::OrphanCatcher;
using vantle::test::ProcessEntry;

namespace {

const char* const scenarioDirVariable = "VANTLE_GUARD_SCENARIO_DIR";
const char* const scenarioEndVariable = "VANTLE_GUARD_SCENARIO_END";

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// Publishes a value whole (written aside, then renamed), so the test never reads a half-written file.
void publish(const QString& path, const QByteArray& value)
{
    QFile file(path + QStringLiteral(".new"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(value);
        file.close();
        QFile::rename(file.fileName(), path);
    }
}

std::shared_ptr<ProcessHandle> shell(const QString& script)
{
    ProcessOptions options;
    options.program = QStringLiteral("/bin/sh");
    options.arguments = {QStringLiteral("-c"), script};
    return ProcessHandle::create(options);
}

} // namespace

// The child's part: two child groups, one whose helper ignores SIGTERM; then it waits to be killed, or ends
// with both running.
TEST(ChildGuard, DISABLED_Scenario)
{
    const QString dir = qEnvironmentVariable(scenarioDirVariable);
    ASSERT_FALSE(dir.isEmpty());
    auto polite = shell(QStringLiteral("sleep 60"));
    // The helper is started by the shell in the shell's group, as yt-dlp starts ffmpeg.
    auto stubborn = shell(QStringLiteral("(trap '' TERM; echo ready; exec sleep 60) & wait"));
    polite->start();
    stubborn->start();
    std::thread reader([stubborn] { stubborn->readLines([](const QByteArray&) {}, [](const QByteArray&) {}); });
    reader.detach();
    publish(dir + QStringLiteral("/guard"), QByteArray::number(platform::childguard::guardPid()));
    publish(dir + QStringLiteral("/started"),
            QByteArray::number(polite->pid()) + ' ' + QByteArray::number(stubborn->pid()));
    if (qEnvironmentVariable(scenarioEndVariable) == QStringLiteral("exit"))
        ::_exit(0); // ends with both groups running, skipping every clean-up of its own
    QThread::sleep(120);
}

class ChildGuardEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(ChildGuardEnd, NothingTheProgramStartedOutlivesIt)
{
    OrphanCatcher catcher;
    ASSERT_TRUE(catcher.isActive());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessOptions options;
    options.program = QCoreApplication::applicationFilePath();
    options.arguments = {QStringLiteral("--gtest_also_run_disabled_tests"),
                         QStringLiteral("--gtest_filter=ChildGuard.DISABLED_Scenario")};
    QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    environment << QString::fromLatin1(scenarioDirVariable) + QLatin1Char('=') + dir.path()
                << QString::fromLatin1(scenarioEndVariable) + QLatin1Char('=') + QString::fromLatin1(GetParam());
    options.environment = environment;
    options.mergeStderrIntoStdout = true;
    auto program = ProcessHandle::create(options);
    program->start();
    const qint64 programPid = program->pid();
    QByteArray output;
    std::thread reader([&] { output = program->readAll().first; });
    catcher.keep(programPid);
    catcher.keep(platform::childguard::guardPid());

    const bool started =
        vantle::test::waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("started"))); }, 60000);
    const qint64 guard = readText(dir.filePath(QStringLiteral("guard"))).toLongLong();
    if (started && QByteArray(GetParam()) == "kill") {
        // Wait for the helper that ignores SIGTERM to have its trap in place, then kill the program.
        ASSERT_TRUE(vantle::test::waitUntil(
            [&] {
                for (const ProcessEntry& entry : vantle::test::runningDescendantsOf(programPid)) {
                    if (entry.name == "sleep" && entry.group != entry.pid)
                        return true;
                }
                return false;
            },
            20000));
        // The guard holds nothing of the program's but its channel, and runs in a group of its own.
        EXPECT_EQ(QDir(QStringLiteral("/proc/%1/fd").arg(guard)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("0")});
        EXPECT_EQ(::getpgid(static_cast<pid_t>(guard)), guard);
        ::kill(static_cast<pid_t>(programPid), SIGKILL);
    }
    const auto exit = program->waitForExit(60000);
    if (!exit)
        program->kill();
    reader.join();
    ASSERT_TRUE(started) << output.toStdString();
    ASSERT_TRUE(exit.has_value()) << output.toStdString();
    EXPECT_GT(guard, 0);

    // Within 2 s nothing is left: neither the groups (the helper that ignores SIGTERM too) nor the guard.
    QList<ProcessEntry> left;
    EXPECT_TRUE(vantle::test::waitUntil(
        [&] {
            left = catcher.leftOver();
            return left.isEmpty();
        },
        2000))
        << vantle::test::describe(left).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ends, ChildGuardEnd, ::testing::Values("kill", "exit"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
