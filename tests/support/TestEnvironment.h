#pragma once

#include <QString>

#include <functional>
#include <memory>

class QCoreApplication;

namespace vantle::test {

// The process-wide test environment, set up by the test main before anything else runs:
//  * HOME and XDG_CONFIG_HOME / XDG_DATA_HOME / XDG_CACHE_HOME / XDG_STATE_HOME point into a private
//    temporary folder, so no test reads or writes the user's real files (QStandardPaths, yt-dlp's cache
//    and ~/.local/bin all land there); PATH, TMPDIR and the rest are kept;
//  * the shared settings store (platform::SettingsStore) uses home()/settings.conf;
//  * no_proxy / NO_PROXY include 127.0.0.1 and localhost, so the loopback server is reached directly.
// The folder is removed when the test run ends.
//
// Every test executable gets a main() from vantle_testmain that does this, creates a QCoreApplication
// and runs every test. Widget tests link the object library vantle_testmain_gui instead (add it to the
// test's LINKS), whose main() creates a QApplication (QT_QPA_PLATFORM defaults to "offscreen"). A test file
// that defines its own main() should call runTestMain().
class TestEnvironment {
public:
    static QString home();         // absolute path of the temporary home folder
    static QString settingsFile(); // the settings file the shared store currently uses

    // Points the shared settings store at a new, empty file (call it in SetUp() for a clean slate) and
    // returns the file's path.
    static QString useFreshSettings();

    // Sets the environment up (once; later calls do nothing). runTestMain() calls it before the
    // application object exists; call it yourself only in a main() of your own.
    static void setUpProcess();
    static void tearDownProcess();
};

// Creates the application object with makeApplication (QCoreApplication when empty), sets the environment
// up, runs every GoogleTest test and returns the result. It lives in vantle_testmain, the one part of the
// test support that needs GoogleTest; the rest (vantle_testsupport) serves the benchmarks as well.
using ApplicationFactory = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;
int runTestMain(int& argc, char** argv, const ApplicationFactory& makeApplication = {});

// Runs the calling thread's event loop (posted events, timers, deferred deletes, queued signals) until
// condition() holds or timeoutMs has passed; returns whether it holds. Use generous timeouts: the suite
// also runs on a loaded two-core machine under ASan.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000);

// Runs the calling thread's event loop for about the given time.
void processEventsFor(int milliseconds);

// waitUntil for measures (benchmarks, a window's stalls): between events it sleeps until the next one, as the
// application's loop does, where a loop that spins would take a core from the work being measured.
bool waitIdleUntil(const std::function<bool()>& condition, int timeoutMs = 300000);

} // namespace vantle::test
