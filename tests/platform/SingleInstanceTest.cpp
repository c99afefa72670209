// One running copy per settings folder: a second start hands over to the copy that runs, copies on other
// settings run side by side, and a copy that lets go, or a socket left by one that was killed, never blocks
// a new start. Each copy is a SingleInstance of its own (the lock belongs to an open file, so two in one
// process exclude each other as two processes do); a start that may hand over runs on a thread of its own,
// since it needs no event loop while the running copy answers on this one. The real program is tried in
// tests/app/SingleCopyProgramTests.cpp.
#include "platform/SingleInstance.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using platform::SingleInstance;
using vantle::test::waitUntil;
using Claim = SingleInstance::Claim;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(runtime()));
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
    // A settings folder under the test's folder (it need not exist).
    QString folder(const QString& relative) const { return m_dir.filePath(relative); }

    // Claims on another thread while this one runs the event loop (where the running copy answers).
    static Claim claimElsewhere(SingleInstance& instance, int timeoutMs = 10000)
    {
        std::atomic<int> result{-1};
        std::thread starter([&] { result = static_cast<int>(instance.claim(timeoutMs)); });
        const bool ended = waitUntil([&] { return result != -1; }, timeoutMs + 20000);
        starter.join();
        EXPECT_TRUE(ended);
        return static_cast<Claim>(result.load());
    }

private:
    QTemporaryDir m_dir;
};

// A socket file bound and closed again, as a copy that was killed leaves it: nobody listens on it.
void leaveStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo(path).exists());
}

} // namespace

TEST_F(SingleInstanceTest, ASecondStartOnTheSameSettingsHandsOverAndTheRunningCopyIsAskedToComeForward)
{
    SingleInstance running(folder(QStringLiteral("home/.config/Vantle/Vantle")), runtime());
    ASSERT_EQ(running.claim(), Claim::running);
    EXPECT_TRUE(running.holdsLock());
    running.listen();
    int requests = 0;
    QObject::connect(&running, &SingleInstance::activationRequested, [&] { ++requests; });

    // The same folder, written another way.
    SingleInstance second(folder(QStringLiteral("home/.config/../.config/Vantle/./Vantle")), runtime());
    EXPECT_EQ(claimElsewhere(second), Claim::handedOver);
    EXPECT_FALSE(second.holdsLock());
    EXPECT_EQ(requests, 1);

    // The folder exists now, reached through a link.
    ASSERT_TRUE(QDir().mkpath(folder(QStringLiteral("home/.config/Vantle/Vantle"))));
    ASSERT_TRUE(QFile::link(folder(QStringLiteral("home/.config")), folder(QStringLiteral("linked-config"))));
    SingleInstance third(folder(QStringLiteral("linked-config/Vantle/Vantle")), runtime());
    EXPECT_EQ(claimElsewhere(third), Claim::handedOver);
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(running.holdsLock());
}

TEST_F(SingleInstanceTest, CopiesOnOtherSettingsRunSideBySide)
{
    SingleInstance first(folder(QStringLiteral("home/.config/Vantle/Vantle")), runtime());
    ASSERT_EQ(first.claim(), Claim::running);
    first.listen();
    int requests = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++requests; });

    // Another XDG_CONFIG_HOME, another HOME.
    SingleInstance otherConfig(folder(QStringLiteral("home/other-config/Vantle/Vantle")), runtime());
    SingleInstance otherHome(folder(QStringLiteral("home2/.config/Vantle/Vantle")), runtime());
    EXPECT_EQ(claimElsewhere(otherConfig), Claim::running);
    EXPECT_EQ(claimElsewhere(otherHome), Claim::running);
    EXPECT_TRUE(first.holdsLock());
    EXPECT_TRUE(otherConfig.holdsLock());
    EXPECT_TRUE(otherHome.holdsLock());
    EXPECT_NE(first.lockFilePath(), otherConfig.lockFilePath());
    EXPECT_NE(first.socketPath(), otherHome.socketPath());
    EXPECT_EQ(requests, 0);
}

TEST_F(SingleInstanceTest, ACopyThatLetGoOrWasKilledNeverBlocksANewStart)
{
    const QString settings = folder(QStringLiteral("home/.config/Vantle/Vantle"));
    auto quitting = std::make_unique<SingleInstance>(settings, runtime());
    ASSERT_EQ(quitting->claim(), Claim::running);
    quitting->listen();
    const QString socketPath = quitting->socketPath();
    quitting->release();
    EXPECT_FALSE(QFileInfo::exists(socketPath));

    // Takes over at once, while the one that let go is still there (on the rest of its quit path).
    {
        SingleInstance next(settings, runtime());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(next.claim(), Claim::running);
        EXPECT_LT(clock.elapsed(), 2000);
        next.listen();
        // What the one that let go does last never touches the new holder's socket.
        vantle::test::processEventsFor(50);
        quitting.reset();
        EXPECT_TRUE(QFileInfo::exists(socketPath));
        int requests = 0;
        QObject::connect(&next, &SingleInstance::activationRequested, [&] { ++requests; });
        SingleInstance later(settings, runtime());
        EXPECT_EQ(claimElsewhere(later), Claim::handedOver);
        EXPECT_EQ(requests, 1);
    }

    // A killed copy leaves its socket file behind, and no lock. The new holder replaces the socket and answers.
    leaveStaleSocket(socketPath);
    SingleInstance afterKill(settings, runtime());
    ASSERT_EQ(afterKill.claim(), Claim::running);
    afterKill.listen();
    int requests = 0;
    QObject::connect(&afterKill, &SingleInstance::activationRequested, [&] { ++requests; });
    SingleInstance later(settings, runtime());
    EXPECT_EQ(claimElsewhere(later), Claim::handedOver);
    EXPECT_EQ(requests, 1);
}

TEST_F(SingleInstanceTest, ARequestThatReachesACopyWhileItQuitsIsNotAnsweredAndTheNewStartRuns)
{
    const QString settings = folder(QStringLiteral("home/.config/Vantle/Vantle"));
    SingleInstance quitting(settings, runtime());
    ASSERT_EQ(quitting.claim(), Claim::running);
    quitting.listen();
    // The quit begins in the same turn of the event loop as the request (its quit path lets go at once).
    QObject::connect(&quitting, &SingleInstance::activationRequested, [&] { quitting.release(); });

    SingleInstance next(settings, runtime());
    EXPECT_EQ(claimElsewhere(next), Claim::running);
    EXPECT_TRUE(next.holdsLock());
    EXPECT_FALSE(quitting.holdsLock());
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheLockButNeverAnswersIsGivenUpOnInTime)
{
    // A copy that is stopped (SIGSTOP) or hung: its lock is held and its socket takes connections, but
    // nothing answers.
    const QString settings = folder(QStringLiteral("home/.config/Vantle/Vantle"));
    SingleInstance stuck(settings, runtime());
    ASSERT_EQ(stuck.claim(), Claim::running); // and never listen()s

    SingleInstance next(settings, runtime());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(next.claim(500), Claim::noAnswer);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(next.holdsLock());
    EXPECT_TRUE(stuck.holdsLock());
}

TEST_F(SingleInstanceTest, WithoutAUsableRuntimeFolderTheCopyRunsUnchecked)
{
    SingleInstance first(folder(QStringLiteral("home/.config/Vantle/Vantle")), folder(QStringLiteral("missing")));
    EXPECT_EQ(first.claim(), Claim::running);
    EXPECT_FALSE(first.holdsLock());
}
