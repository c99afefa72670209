#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace platform {

// One running copy of the program per settings folder.
//
// The copy that runs holds a lock file in the runtime folder (flock: the kernel lets go of it when the
// process ends, however it ends) and answers on a local socket beside it; both are named after the settings
// folder, so copies on other settings (another HOME or XDG_CONFIG_HOME) run side by side. A later start on
// the same settings finds the lock held, asks the holder to bring its window forward and ends.
//
// A copy that quits lets go of both early in its quit path (release()), so a new start never waits for its
// clean-up; one that was killed holds nothing. A stale socket file is removed only by the lock's holder. A
// request that reaches a copy after it began to quit is never answered: the asking start then takes over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        running,    // this copy runs: it holds the lock (or the lock could not be set up, see the warning)
        handedOver, // a copy on these settings runs and was asked to come forward: end now
        noAnswer,   // a copy holds the lock but did not answer in time (stopped or hung)
    };

    // settingsFolder: the folder this copy keeps its settings in (it may not exist yet). runtimeFolder: where
    // the lock and the socket go; empty: $XDG_RUNTIME_DIR, or Qt's runtime location when that is not set.
    explicit SingleInstance(const QString& settingsFolder, const QString& runtimeFolder = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override; // releases

    // Takes the lock, or hands over to the copy that holds it. Needs no application object and opens no
    // window; blocks up to timeoutMs while the holder is still starting (it answers once its event loop
    // runs) or is letting go of the lock.
    Claim claim(int timeoutMs = 10000);
    // After claim() returned running, once the application object exists: answers later starts. Each
    // request emits activationRequested() and is answered on the next turn of the event loop.
    void listen();
    // Stops answering and lets go of the lock (the quit path, after the last settings write). Safe to call
    // more than once.
    void release();

    bool holdsLock() const { return m_lockFd >= 0; }
    QString lockFilePath() const { return m_lockFilePath; }
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    void activationRequested();

private:
    bool tryLock();
    bool startServing();
    void answer(QLocalSocket* connection);

    QString m_lockFilePath;
    QString m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace platform
