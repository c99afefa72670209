/*
 * Starts an Xvfb child process and learns its display number through a pipe. The constructor
 * blocks until the server reports or its end of the pipe closes. The members are set only on
 * success, so the destructor stops only a server that came up.
 */
#include "XvfbServer.h"

#include <csignal>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace vantle::test {

XvfbServer::XvfbServer()
{
    static const char* const kXvfb = "/usr/bin/Xvfb";
    if (::access(kXvfb, X_OK) != 0)
        return;
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (child == 0) {
        // The server writes the display number it took to the pipe once it accepts connections.
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execl(kXvfb, "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    char buffer[32] = {};
    ssize_t total = 0;
    // A read can return part of the line, so reading goes on until the newline. If the server
    // cannot run, the child exits, the pipe ends and number comes out empty, which fails the check
    // below.
    while (total < ssize_t(sizeof(buffer) - 1)) {
        const ssize_t n = ::read(fds[0], buffer + total, sizeof(buffer) - 1 - size_t(total));
        if (n <= 0)
            break;
        total += n;
        if (std::memchr(buffer, '\n', size_t(total)))
            break;
    }
    ::close(fds[0]);
    const QByteArray number = QByteArray(buffer, int(total)).trimmed();
    bool ok = false;
    number.toInt(&ok);
    if (!ok) {
        ::kill(child, SIGTERM);
        ::waitpid(child, nullptr, 0);
        return;
    }
    m_pid = child;
    m_display = ":" + number;
}

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

} // namespace vantle::test
