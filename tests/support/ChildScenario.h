#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

namespace platform {
class ProcessHandle;
}

namespace vantle::test {

// A copy of the running test program that runs one of its disabled tests, a scenario, in a process of its
// own, so that a test can kill it at a chosen moment and look at what it left. The copy gets a temporary folder
// of its own (folder/tmp: its test set-up makes its private home and state folder inside it), a HOME of its own,
// and VANTLE_SCENARIO_DIR naming folder. The scenario tells the test what it needs (where its files are,
// the processes it started) with tell().
class ChildScenario {
public:
    // Starts "--gtest_filter=<scenario>" with the disabled tests allowed; environment adds "KEY=VALUE" entries.
    ChildScenario(const QString& scenario, const QString& folder, const QStringList& environment = {});
    ~ChildScenario(); // kills the copy when it still runs
    ChildScenario(const ChildScenario&) = delete;
    ChildScenario& operator=(const ChildScenario&) = delete;

    // Waits until the scenario told name, or ended; the lines it told, empty when it did not.
    QList<QByteArray> waitForTold(const QString& name, int timeoutMs = 120000);
    // Ends the copy at once (SIGKILL), as a crash or the system would, and waits for it.
    void kill();
    // Everything the copy printed; whole once it ended.
    QByteArray output() const;
    QString temporaryFolder() const { return m_folder + QStringLiteral("/tmp"); }

    // The scenario's side: the folder the test gave it (empty outside a scenario), and lines told to the
    // test under name (written aside and renamed, so never read half written).
    static QString folder();
    static bool tell(const QString& name, const QList<QByteArray>& lines);

private:
    QString m_folder;
    std::shared_ptr<platform::ProcessHandle> m_process;
    std::thread m_reader;
    std::atomic<bool> m_ended = false;
    QByteArray m_output;
};

} // namespace vantle::test
