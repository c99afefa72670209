// The choice of Qt's GL integration before the application exists: the reading of what an X server offers
// as a table, and the real question to a real virtual X server (Xvfb, whose OpenGL is Mesa's software
// renderer).
#include "XvfbServer.h"

#include "platform/GraphicsSetup.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

using platform::graphics::XServerGl;

namespace {

XServerGl server(bool glx, bool dri3, bool dri2, bool nvidia)
{
    XServerGl facts;
    facts.offersGlx = glx;
    facts.offersDri3 = dri3;
    facts.offersDri2 = dri2;
    facts.offersNvidiaGlx = nvidia;
    return facts;
}

// Sets environment variables for one test and puts back what was there before.
class ScopedEnvironment {
public:
    void set(const char* name, const char* value)
    {
        remember(name);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_before) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    void remember(const char* name)
    {
        if (m_before.count(name))
            return;
        const char* value = std::getenv(name);
        m_before[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::map<std::string, std::optional<std::string>> m_before;
};

} // namespace

TEST(GraphicsSetup, SoftwareOnlyWhereGlxHasNoWayToACard)
{
    const struct {
        XServerGl server;
        const char* alwaysSoftware;
        bool software;
    } cases[] = {
        // A virtual or remote-desktop server: GLX drawn by Mesa on the processor.
        {server(true, false, false, false), "", true},
        // Mesa on a card, through DRI3 or DRI2.
        {server(true, true, false, false), "", false},
        {server(true, false, true, false), "", false},
        {server(true, true, true, false), "", false},
        // NVIDIA's own driver.
        {server(true, false, false, true), "", false},
        // No GLX: Qt finds no OpenGL there by itself.
        {server(false, false, false, false), "", false},
        // Mesa told to draw in software, even where a card could.
        {server(true, true, true, false), "1", true},
        {server(true, true, false, false), "true", true},
        {server(true, true, false, false), "0", false},
        {server(true, true, false, false), "false", false},
        {server(true, true, false, false), "No", false},
        {server(false, false, false, false), "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "glx " << c.server.offersGlx << " dri3 " << c.server.offersDri3 << " dri2 "
                                          << c.server.offersDri2 << " nvidia " << c.server.offersNvidiaGlx
                                          << " LIBGL_ALWAYS_SOFTWARE '" << c.alwaysSoftware << "'");
        EXPECT_EQ(platform::graphics::rendersInSoftware(c.server, c.alwaysSoftware), c.software);
    }
}

TEST(GraphicsSetup, ReadsThePlatformPluginTheUserChose)
{
    EXPECT_TRUE(platform::graphics::usesXcb("xcb"));
    EXPECT_TRUE(platform::graphics::usesXcb("xcb:nomitshm"));
    EXPECT_TRUE(platform::graphics::usesXcb("xcb;wayland"));
    EXPECT_FALSE(platform::graphics::usesXcb(""));
    EXPECT_FALSE(platform::graphics::usesXcb("wayland"));
    EXPECT_FALSE(platform::graphics::usesXcb("wayland;xcb"));
    EXPECT_FALSE(platform::graphics::usesXcb("offscreen"));
}

TEST(GraphicsSetup, AVirtualXServerDrawsItsOpenGlInSoftware)
{
    vantle::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << "Xvfb did not start";
    const std::optional<XServerGl> facts = platform::graphics::queryXServer(xvfb.display());
    ASSERT_TRUE(facts.has_value());
    EXPECT_TRUE(facts->offersGlx);
    EXPECT_FALSE(facts->offersDri3);
    EXPECT_FALSE(facts->offersDri2);
    EXPECT_FALSE(facts->offersNvidiaGlx);
    EXPECT_TRUE(platform::graphics::rendersInSoftware(*facts, ""));
}

TEST(GraphicsSetup, NoServerNoAnswer)
{
    // A display number no server listens on (the range is far above what Xvfb -displayfd picks).
    EXPECT_FALSE(platform::graphics::queryXServer(":59999").has_value());
}

TEST(GraphicsSetup, TurnsGlOffOnlyForAnXDisplayWithSoftwareOpenGl)
{
    vantle::test::XvfbServer xvfb;
    ASSERT_TRUE(xvfb.isRunning()) << "Xvfb did not start";
    ScopedEnvironment environment;
    environment.set("DISPLAY", xvfb.display().constData());
    environment.set("WAYLAND_DISPLAY", nullptr);
    environment.set("LIBGL_ALWAYS_SOFTWARE", nullptr);

    // As from a desktop launcher: nothing chosen.
    environment.set("QT_QPA_PLATFORM", nullptr);
    environment.set("QT_XCB_GL_INTEGRATION", nullptr);
    EXPECT_TRUE(platform::graphics::prepareApplicationEnvironment());
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb");
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "none");

    // The user's own GL integration is kept.
    environment.set("QT_XCB_GL_INTEGRATION", "xcb_glx");
    EXPECT_FALSE(platform::graphics::prepareApplicationEnvironment());
    EXPECT_EQ(qgetenv("QT_XCB_GL_INTEGRATION"), "xcb_glx");

    // Another platform plugin: the X11 GL integration does not apply.
    environment.set("QT_XCB_GL_INTEGRATION", nullptr);
    environment.set("QT_QPA_PLATFORM", "offscreen");
    EXPECT_FALSE(platform::graphics::prepareApplicationEnvironment());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen");

    // No X server there: nothing is set.
    environment.set("QT_QPA_PLATFORM", nullptr);
    environment.set("DISPLAY", ":59999");
    EXPECT_FALSE(platform::graphics::prepareApplicationEnvironment());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));

    // No X display at all (a Wayland session without XWayland): Qt chooses its plugin itself.
    environment.set("QT_QPA_PLATFORM", nullptr);
    environment.set("DISPLAY", nullptr);
    EXPECT_FALSE(platform::graphics::prepareApplicationEnvironment());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
}
