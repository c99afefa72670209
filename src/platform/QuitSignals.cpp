/*
 * Turns termination signals into a normal quit of the Qt event loop. A signal handler may call
 * only async-signal-safe functions, so onSignal just writes the signal number as one byte to a
 * pipe. The notifier then wakes the event loop, where readPipe emits received and asks the
 * application to quit.
 */
#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes to; -1 while no QuitSignals exists.
std::atomic<int> handlerFd{-1};
struct sigaction previousActions[std::size(kSignals)];

void onSignal(int signalNumber)
{
    // write may change errno while the interrupted code has yet to check its own value.
    const int savedErrno = errno;
    const int fd = handlerFd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1); // a full pipe has a quit waiting already
    }
    errno = savedErrno;
}

} // namespace

QList<int> QuitSignals::handledSignals()
{
    return QList<int>(std::begin(kSignals), std::end(kSignals));
}

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning().noquote() << "Signals cannot end Vantle normally:" << std::strerror(errno);
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPipe);
    // The descriptor is published before the handlers are installed, so the first signal already
    // finds the pipe.
    int expected = -1;
    if (!handlerFd.compare_exchange_strong(expected, m_writeFd))
        qWarning("Only one QuitSignals may exist at a time");

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &previousActions[i]);
}

QuitSignals::~QuitSignals()
{
    if (m_writeFd < 0)
        return;
    // The previous actions return before the pipe closes, so a late signal does not write to a
    // closed descriptor.
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
    int expected = m_writeFd;
    handlerFd.compare_exchange_strong(expected, -1);
    delete m_notifier;
    ::close(m_readFd);
    ::close(m_writeFd);
}

void QuitSignals::readPipe()
{
    unsigned char numbers[64];
    ssize_t n;
    int first = 0;
    // Empties the pipe until the non-blocking read finds nothing more. With bytes 2 and 15
    // waiting, first stays 2.
    while ((n = ::read(m_readFd, numbers, sizeof numbers)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0 && first == 0)
            first = numbers[0];
    }
    if (first == 0)
        return;
    // Later signals call quit again but do not repeat received.
    if (!m_quitRequested) {
        m_quitRequested = true;
        Q_EMIT received(first);
    }
    QCoreApplication::quit();
}

} // namespace platform
