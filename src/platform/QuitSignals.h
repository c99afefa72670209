#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace platform {

// Ends the program the normal way on SIGTERM (a logout, a shutdown, `kill`), SIGINT (Ctrl-C in a terminal)
// and SIGHUP (the terminal went away): the handler only writes the signal's number to a pipe; the main
// thread reads it and calls QCoreApplication::quit(), so the quit path runs as after the Quit command
// (children stopped, temporary files removed, settings written). Signals that come while the program
// already quits change nothing. Child processes start with default signal handling (ProcessHandle).
//
// Make one once the application object exists, on the main thread; only one may exist at a time. Its
// destructor puts back the handling that was there before.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

    static QList<int> handledSignals();

Q_SIGNALS:
    // The first signal, right before the quit is asked for.
    void received(int signalNumber);

private:
    void readPipe();

    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    bool m_quitRequested = false;
};

} // namespace platform
