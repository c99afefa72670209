#include "platform/GraphicsSetup.h"

#include <QByteArrayList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::graphics {

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection connectTo(const QByteArray& display)
{
    Connection connection(xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr));
    if (connection && xcb_connection_has_error(connection.get()))
        connection.reset();
    return connection;
}

XServerGl query(xcb_connection_t* connection)
{
    // All four questions go out before the first answer is read: one round trip.
    static constexpr std::array<const char*, 4> names{"GLX", "DRI3", "DRI2", "NV-GLX"};
    std::array<xcb_query_extension_cookie_t, names.size()> cookies{};
    for (size_t i = 0; i < names.size(); ++i)
        cookies[i] = xcb_query_extension(connection, uint16_t(std::strlen(names[i])), names[i]);
    std::array<bool, names.size()> present{};
    for (size_t i = 0; i < names.size(); ++i) {
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookies[i], nullptr);
        present[i] = reply && reply->present;
        std::free(reply);
    }
    XServerGl server;
    server.offersGlx = present[0];
    server.offersDri3 = present[1];
    server.offersDri2 = present[2];
    server.offersNvidiaGlx = present[3];
    return server;
}

// Mesa's reading of a yes/no variable: set and not one of its words for no.
bool mesaTrue(const QByteArray& value)
{
    if (value.isEmpty())
        return false;
    const QByteArray word = value.toLower();
    return word != "0" && word != "n" && word != "no" && word != "f" && word != "false";
}

} // namespace

std::optional<XServerGl> queryXServer(const QByteArray& display)
{
    const Connection connection = connectTo(display);
    if (!connection)
        return std::nullopt;
    return query(connection.get());
}

bool rendersInSoftware(const XServerGl& server, const QByteArray& alwaysSoftware)
{
    if (!server.offersGlx)
        return false;
    if (mesaTrue(alwaysSoftware))
        return true;
    // Mesa reaches a card only through DRI3 or DRI2 and otherwise draws with the processor; NVIDIA's
    // driver reaches its card through its own extension.
    return !server.offersDri3 && !server.offersDri2 && !server.offersNvidiaGlx;
}

bool usesXcb(const QByteArray& platformVariable)
{
    // "xcb", "xcb:options", or a list whose first choice is one of those.
    const QByteArray first = platformVariable.split(';').value(0);
    return first.split(':').value(0).trimmed() == "xcb";
}

bool prepareApplicationEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") || !usesXcb(qgetenv("QT_QPA_PLATFORM")))
        return false;
    // The connection stays open until the process ends (or the next call): as the only client of a bare
    // virtual server, closing it would make the server reset itself just when the application connects.
    static Connection kept;
    kept = connectTo({});
    if (!kept || !rendersInSoftware(query(kept.get()), qgetenv("LIBGL_ALWAYS_SOFTWARE")))
        return false;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return true;
}

} // namespace platform::graphics
