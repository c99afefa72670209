/*
 * Gives the test process a private home folder, swaps the settings file on request and turns the
 * event loop for tests that wait. setUpProcess() has to run before code reads the folder
 * variables; useFreshSettings() then adds numbered files inside that home. One mutex guards the
 * home folder and the current settings path. The wait functions share no state: each handles the
 * calling thread's events against its own deadline.
 */
#include "TestEnvironment.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vantle::test {

namespace {

std::mutex environmentMutex;
QTemporaryDir* homeDir = nullptr;
QString currentSettingsFile;
std::atomic<int> settingsCounter{0};

} // namespace

void TestEnvironment::setUpProcess()
{
    std::lock_guard lock(environmentMutex);
    if (homeDir)
        return;
    homeDir = new QTemporaryDir(QDir::temp().filePath(QStringLiteral("VantleTestHome-XXXXXX")));
    if (!homeDir->isValid()) {
        std::fprintf(stderr, "test environment: cannot create a temporary home folder\n");
        std::abort();
    }
    const QDir home(homeDir->path());
    // Creates the folder before exporting it, so code that reads the variable finds it there. An
    // empty relative path stands for the home folder itself.
    const auto setFolder = [&home](const char* variable, const QString& relative) {
        const QString path = relative.isEmpty() ? home.path() : home.filePath(relative);
        QDir().mkpath(path);
        ::setenv(variable, QFile::encodeName(path).constData(), 1);
    };
    setFolder("HOME", {});
    setFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    setFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    setFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
    setFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
    currentSettingsFile = home.filePath(QStringLiteral("settings.conf"));
    // The loopback server must never be reached through a proxy the machine may have configured.
    for (const char* variable : {"no_proxy", "NO_PROXY"}) {
        QByteArray value = qgetenv(variable);
        value += value.isEmpty() ? "127.0.0.1,localhost" : ",127.0.0.1,localhost";
        ::setenv(variable, value.constData(), 1);
    }
}

void TestEnvironment::tearDownProcess()
{
    std::lock_guard lock(environmentMutex);
    delete homeDir;
    homeDir = nullptr;
}

QString TestEnvironment::home()
{
    std::lock_guard lock(environmentMutex);
    return homeDir ? homeDir->path() : QString();
}

QString TestEnvironment::settingsFile()
{
    std::lock_guard lock(environmentMutex);
    return currentSettingsFile;
}

QString TestEnvironment::useFreshSettings()
{
    QString path;
    {
        std::lock_guard lock(environmentMutex);
        // The counter goes up first, so names start at settings-1.conf and never meet the
        // settings.conf of setUpProcess(). Without a home folder the file lands in the system's
        // temporary folder, where an earlier process may have left the same name, hence the
        // removal.
        path = QDir(homeDir ? homeDir->path() : QDir::tempPath())
                   .filePath(QStringLiteral("settings-%1.conf").arg(++settingsCounter));
        QFile::remove(path);
        currentSettingsFile = path;
    }
    // Called after the lock is released: the mutex is not recursive, so a call back into
    // settingsFile() from under it would deadlock.
    platform::SettingsStore::useFile(path);
    return path;
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() alone does not deliver deferred deletes when no event loop is running,
        // so objects given to deleteLater() would outlive the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Checked after a round of events and before the deadline, so a timeout of 0 still gets
        // one round.
        if (condition())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
}

bool waitIdleUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the loop to look at the condition and the deadline
    tick.start(5);
    // Unlike in waitUntil(), a condition that already holds returns here without any event being
    // handled.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void processEventsFor(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
}

} // namespace vantle::test
