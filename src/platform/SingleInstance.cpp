/*
 * Lets one copy run per settings folder and has later starts hand over to it. claim() takes an
 * exclusive flock() on a lock file; its holder opens a local socket at once, and listen() later
 * passes that socket to a QLocalServer, which answers on the event loop. A start that finds the
 * lock held sends a request to the socket, then hands over, gives up at its deadline or tries for
 * the lock again. When the lock or the socket cannot be set up, the copy runs unchecked.
 */
#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray kRequest = "activate\n";
const QByteArray kAnswer = "ok\n";

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString defaultRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isAbsolute() && QFileInfo(runtime).isDir())
        return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The settings folder as one path, whether it exists yet or not: the part that exists with its links
// resolved, then the rest as written.
QString settingsFolderKey(const QString& settingsFolder)
{
    // If only /home/u/.config exists, /home/u/.config/a/b leaves that folder as the existing part
    // and a, b as the missing ones. The result must be the same before and after the folder is
    // created, or two copies would take different locks.
    QString existing = QDir::cleanPath(QFileInfo(settingsFolder).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath()) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString path = QFileInfo(existing).canonicalFilePath();
    if (path.isEmpty())
        path = existing;
    for (const QString& part : std::as_const(missing))
        path = QDir(path).filePath(part);
    // 24 of the 64 hex digits keep the socket's file name at 38 characters, so under
    // /run/user/1000 the whole path has 53, within the length limit of a socket address.
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
}

bool socketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // One byte of sun_path must stay free for the ending zero that memset() left there: with
    // Linux's 108 bytes the longest path is 107.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    return true;
}

enum class Asked { answered, nobodyListens, noAnswer };

// Asks the copy that holds the lock to come forward. nobodyListens: no socket, or it closed without an answer
// (it is starting up before its socket exists, or quitting).
Asked askHolder(const QString& socketPath, Clock::time_point deadline)
{
    sockaddr_un address;
    if (!socketAddress(socketPath, address))
        return Asked::nobodyListens;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Asked::nobodyListens;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return Asked::nobodyListens;
    // MSG_NOSIGNAL turns a holder that has already closed into an error here; without it SIGPIPE
    // would end this process.
    if (::send(fd, kRequest.constData(), size_t(kRequest.size()), MSG_NOSIGNAL) != ssize_t(kRequest.size()))
        return Asked::nobodyListens;
    QByteArray reply;
    for (;;) {
        // Computed anew on each pass, so interrupted polls and replies in pieces cannot stretch
        // the wait past the deadline. Less than a whole millisecond left counts as 0 and ends it.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Asked::noAnswer;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled < 0)
            return Asked::nobodyListens;
        if (polled == 0)
            return Asked::noAnswer;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Asked::nobodyListens;
        reply.append(buffer, n);
        if (reply.contains('\n'))
            return reply.startsWith(kAnswer) ? Asked::answered : Asked::nobodyListens;
    }
}

} // namespace

SingleInstance::SingleInstance(const QString& settingsFolder, const QString& runtimeFolder, QObject* parent)
    : QObject(parent)
{
    const QString folder = runtimeFolder.isEmpty() ? defaultRuntimeFolder() : runtimeFolder;
    if (folder.isEmpty())
        return;
    const QString name = QStringLiteral("vantle-") + settingsFolderKey(settingsFolder);
    m_lockFilePath = QDir(folder).filePath(name + QStringLiteral(".lock"));
    m_socketPath = QDir(folder).filePath(name + QStringLiteral(".socket"));
}

SingleInstance::~SingleInstance()
{
    release();
}

// The lock decides who runs; the socket only carries the request. timeoutMs limits the waiting,
// not the first try for the lock, so a free lock is taken even with 0.
SingleInstance::Claim SingleInstance::claim(int timeoutMs)
{
    if (m_lockFd >= 0)
        return Claim::running;
    if (m_lockFilePath.isEmpty()) {
        qWarning().noquote() << "No runtime folder: Vantle cannot tell whether another copy runs on its settings.";
        return Claim::running;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A flock() belongs to the open file, so without O_CLOEXEC a started child program would
    // inherit the descriptor and could keep the lock after this process ended. O_NOFOLLOW makes
    // the open fail when the lock file's name is a symbolic link.
    const int fd =
        ::open(QFile::encodeName(m_lockFilePath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qWarning().noquote() << "Vantle cannot tell whether another copy runs on its settings:" << m_lockFilePath
                             << errnoText(errno);
        return Claim::running;
    }
    for (;;) {
        // The kernel drops this lock when the process dies, so a lock file left by a crash blocks
        // nobody.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockFd = fd;
            if (!startServing())
                release(); // unchecked rather than never answering later starts
            return Claim::running;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            qWarning().noquote() << "Vantle cannot tell whether another copy runs on its settings:" << m_lockFilePath
                                 << errnoText(errno);
            ::close(fd);
            return Claim::running;
        }
        switch (askHolder(m_socketPath, deadline)) {
        case Asked::answered:
            ::close(fd);
            return Claim::handedOver;
        case Asked::noAnswer:
            ::close(fd);
            return Claim::noAnswer;
        case Asked::nobodyListens:
            break;
        }
        if (Clock::now() >= deadline) {
            ::close(fd);
            return Claim::noAnswer;
        }
        // The holder is starting up or letting go: ask again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Needs the lock but no event loop: after ::listen() the kernel queues connections, and their
// requests wait there until listen() hands the socket to m_server.
bool SingleInstance::startServing()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address)) {
        qWarning().noquote() << "The runtime folder's path is too long for a local socket:" << m_socketPath;
        return false;
    }
    // A socket left by a copy that was killed. Only the lock's holder removes it.
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 16) != 0) {
        qWarning().noquote() << "Vantle cannot answer later starts on" << m_socketPath << errnoText(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_listenFd = fd;
    return true;
}

void SingleInstance::listen()
{
    if (m_listenFd < 0 || m_server)
        return;
    m_server = new QLocalServer(this);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection())
            answer(connection);
    });
    if (m_server->listen(qintptr(m_listenFd))) {
        m_listenFd = -1; // the server's now
    } else {
        qWarning().noquote() << "Vantle cannot answer later starts on" << m_socketPath << m_server->errorString();
        release();
    }
}

void SingleInstance::answer(QLocalSocket* connection)
{
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
        // The 9-byte request may arrive in pieces, so a partial line waits for the next readyRead;
        // more than 64 bytes without a line end drop the connection.
        if (!connection->canReadLine()) {
            if (connection->bytesAvailable() > 64)
                connection->abort();
            return;
        }
        const QByteArray request = connection->readLine();
        // Further bytes on this connection must not raise a second activationRequested.
        disconnect(connection, &QLocalSocket::readyRead, this, nullptr);
        if (request != kRequest) {
            connection->abort();
            return;
        }
        Q_EMIT activationRequested();
        // Answered on the next turn of the event loop: a copy that began to quit meanwhile closes the
        // connection unanswered, and the new start takes over.
        QTimer::singleShot(0, connection, [connection] {
            connection->write(kAnswer);
            // disconnectFromServer() closes once the answer is written out; abort() would discard
            // it.
            connection->disconnectFromServer();
        });
    });
    if (connection->bytesAvailable() > 0)
        Q_EMIT connection->readyRead(); // what came before the signal was connected
}

void SingleInstance::release()
{
    // Removed while the lock is still held: after unlocking, the path might already belong to the
    // next holder's socket. A copy that has no socket open leaves the path alone.
    if (m_lockFd >= 0 && (m_server || m_listenFd >= 0))
        ::unlink(QFile::encodeName(m_socketPath).constData());
    if (m_server) {
        // Every connection closes now: a start that waits for an answer takes over. (The objects go later:
        // this may run inside one of their handlers.)
        const QList<QLocalSocket*> connections = m_server->findChildren<QLocalSocket*>();
        for (QLocalSocket* connection : connections)
            connection->abort();
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    // Comes last, since it lets a waiting start proceed. The lock file itself stays: were it
    // unlinked, one copy could lock the old file and another a new one of the same name, and both
    // would run.
    if (m_lockFd >= 0) {
        ::flock(m_lockFd, LOCK_UN);
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace platform
