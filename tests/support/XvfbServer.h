#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace vantle::test {

// A virtual X server (Xvfb, 1280 × 800, 24 bits) on a free display that the server picks itself, stopped
// when the object goes. Parallel tests each get their own display.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool isRunning() const { return m_pid > 0; }
    // The display name, ":N"; empty when the server did not start (no Xvfb installed, for example).
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = 0;
    QByteArray m_display;
};

} // namespace vantle::test
