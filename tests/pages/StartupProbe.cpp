// Measures the main window's start: the time from the process start (and from main()) to the first
// painted main window, and the resident memory once the window has been idle for a moment. Not a test:
// run it by hand, e.g. under /usr/bin/time -v, on an otherwise idle machine. VANTLE_PROBE_IDLE_MS sets how
// long the window stays idle before the memory is read (1500 ms if unset). The settings live in a
// temporary file so the user's own are never touched; onboarding counts as completed.
#include "app/VantleApp.h"
#include "pages/MainWindowPages.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Seconds since boot at which this process started, and now (from /proc; 10 ms resolution).
double processAgeSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startTicks = fields.at(19).toDouble(); // field 22 of the whole line: starttime
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return now - startTicks / double(::sysconf(_SC_CLK_TCK));
}

QByteArray statusLine(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.simplified();
    }
    return {};
}

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, QElapsedTimer& sinceMain) : m_window(window), m_sinceMain(sinceMain) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_done = true;
            // Read the clocks once this paint (and the rest of its frame) has gone out.
            QTimer::singleShot(0, this, [this] {
                std::printf("first painted main window: %.0f ms after main(), %.0f ms after process start\n",
                            double(m_sinceMain.nsecsElapsed()) / 1e6, processAgeSeconds() * 1000.0);
                const int idleMs = qEnvironmentVariableIsSet("VANTLE_PROBE_IDLE_MS")
                                       ? qEnvironmentVariableIntValue("VANTLE_PROBE_IDLE_MS")
                                       : 1500;
                QTimer::singleShot(idleMs, qApp, [idleMs] {
                    std::printf("after %.1f s idle: %s, %s\n", idleMs / 1000.0, statusLine("VmRSS").constData(),
                                statusLine("VmHWM").constData());
                    QCoreApplication::quit();
                });
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    QElapsedTimer& m_sinceMain;
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationName(QStringLiteral("Vantle"));
    QTemporaryDir settings;
    platform::SettingsStore::useFile(settings.filePath(QStringLiteral("settings.dat")));
    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    mainwindowpages::installDesktopServices();
    mainwindowpages::installAsDefault();

    VantleApp vantle;
    FirstPaint probe(vantle.window(), sinceMain);
    app.installEventFilter(&probe);
    vantle.show();
    return app.exec();
}
