// The real program, started twice under a virtual X server: on one settings folder the second start hands
// over and ends, and the running copy brings its minimised window forward; a copy on another settings folder
// runs beside it; a copy that was killed, or one that is quitting after SIGTERM, never blocks a new start.
//
// Each start has its own HOME, XDG folders and runtime folder under the test's folder, so these tests never
// wait on another test's copy. Without a window manager the test plays its part where needed: it minimises a
// window as a window manager does (WM_STATE iconic, then unmapped) and reads the X server's input focus.
#include "FileState.h"
#include "TestEnvironment.h"
#include "XvfbServer.h"
#include "platform/ProcessHandle.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include <xcb/xcb.h>

using platform::ProcessHandle;
using vantle::test::waitUntil;

namespace {

// What the test asks of the X server.
class XClient {
public:
    explicit XClient(const QByteArray& display)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display.constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        m_root = screens.data->root;
        m_pidAtom = atom("_NET_WM_PID");
        m_wmStateAtom = atom("WM_STATE");
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool isConnected() const { return m_root != 0; }

    // The largest viewable top-level window of that process; 0 when it shows none.
    xcb_window_t viewableWindowOf(qint64 pid)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (!tree)
            return 0;
        xcb_window_t found = 0;
        int foundArea = 0;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            if (!isViewable(window) || windowPid(window) != pid)
                continue;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
            const int area = geometry ? geometry->width * geometry->height : 0;
            if (area > foundArea) {
                found = window;
                foundArea = area;
            }
        }
        return found;
    }

    bool isViewable(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_window_t focus()
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
        return reply ? reply->focus : 0;
    }

    // The focus goes to the root window, as when the user works in another program.
    void focusElsewhere()
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_root, XCB_CURRENT_TIME);
        focus(); // a round trip: done when it answers
    }

    // What a window manager does to minimise a window: WM_STATE becomes iconic, and the window is unmapped.
    void minimise(xcb_window_t window)
    {
        const uint32_t iconic[] = {3, XCB_NONE}; // IconicState, no icon window
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_wmStateAtom, m_wmStateAtom, 32, 2, iconic);
        xcb_unmap_window(m_connection, window);
        focus();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    qint64 windowPid(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) < 4)
            return 0;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_atom_t m_wmStateAtom = XCB_NONE;
};

// A home for the program: HOME, the XDG folders and the runtime folder of its own.
struct Home {
    QString path;
    QString configFolder; // XDG_CONFIG_HOME
    QString runtimeFolder;
};

// One start of the real program; its output is kept for failure messages.
class Program {
public:
    Program(const Home& home, const QByteArray& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE",
                                 "QT_XCB_GL_INTEGRATION", "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        environment.insert(QStringLiteral("HOME"), home.path);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.configFolder);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.path + QStringLiteral("/.local/state"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.runtimeFolder);
        platform::ProcessOptions options;
        options.program = QStringLiteral(VANTLE_PROGRAM);
        options.environment = environment.toStringList();
        options.mergeStderrIntoStdout = true;
        m_process = ProcessHandle::create(options);
        m_process->start();
        m_reader = std::thread([this] { m_output = m_process->readAll().first; });
    }
    ~Program()
    {
        if (m_process->isRunning())
            m_process->kill();
        m_process->waitForExit();
        if (m_reader.joinable())
            m_reader.join();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 pid() const { return m_process->pid(); }
    bool isRunning() const { return m_process->isRunning(); }
    void signal(int number) const { ::kill(static_cast<pid_t>(pid()), number); }
    std::optional<platform::ProcessExit> waitForExit(int timeoutMs) const { return m_process->waitForExit(timeoutMs); }
    // What it printed, for a failure message: a program still running is ended first.
    std::string output()
    {
        if (m_process->isRunning())
            m_process->kill();
        m_process->waitForExit();
        if (m_reader.joinable())
            m_reader.join();
        return m_output.toStdString();
    }

private:
    std::shared_ptr<ProcessHandle> m_process;
    std::thread m_reader;
    QByteArray m_output;
};

class SingleCopyProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_xvfb.isRunning()) << "Xvfb did not start";
        m_x = std::make_unique<XClient>(m_xvfb.display());
        ASSERT_TRUE(m_x->isConnected());
    }

    Home home(const QString& name, const QString& configFolder = {})
    {
        Home home;
        home.path = m_dir.filePath(name);
        home.configFolder = configFolder.isEmpty() ? home.path + QStringLiteral("/.config") : configFolder;
        home.runtimeFolder = m_dir.filePath(QStringLiteral("runtime"));
        for (const QString& folder : {home.path, home.configFolder, home.runtimeFolder})
            EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(home.runtimeFolder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return home;
    }

    std::unique_ptr<Program> start(const Home& home) { return std::make_unique<Program>(home, m_xvfb.display()); }

    // The program's main window, once it shows it; 0 when it does not within the time (or the program ended).
    xcb_window_t windowOf(Program& program)
    {
        xcb_window_t window = 0;
        waitUntil([&] { return (window = m_x->viewableWindowOf(program.pid())) != 0 || !program.isRunning(); }, 90000);
        return window;
    }

    // Quits through SIGTERM: the normal quit path ends the program with status 0.
    void quit(Program& program)
    {
        program.signal(SIGTERM);
        const auto exit = program.waitForExit(60000);
        ASSERT_TRUE(exit) << "the program did not quit";
        EXPECT_FALSE(exit->crashed) << program.output();
        EXPECT_EQ(exit->code, 0) << program.output();
    }

    QTemporaryDir m_dir;
    vantle::test::XvfbServer m_xvfb;
    std::unique_ptr<XClient> m_x;
};

} // namespace

TEST_F(SingleCopyProgramTest, ASecondStartHandsOverAndTheRunningCopyBringsItsMinimisedWindowForward)
{
    const Home shared = home(QStringLiteral("home"));
    auto first = start(shared);
    const xcb_window_t window = windowOf(*first);
    ASSERT_NE(window, 0u) << first->output();

    // The user works elsewhere and has minimised the window.
    m_x->focusElsewhere();
    m_x->minimise(window);
    ASSERT_FALSE(m_x->isViewable(window));
    ASSERT_NE(m_x->focus(), window);
    const QString settingsFile = shared.configFolder + QStringLiteral("/Vantle/Vantle/settings.dat");
    const vantle::test::FileState settingsBefore = vantle::test::fileState(settingsFile);

    auto second = start(shared);
    const auto secondExit = second->waitForExit(60000);
    ASSERT_TRUE(secondExit) << "the second start did not end";
    EXPECT_FALSE(secondExit->crashed) << second->output();
    EXPECT_EQ(secondExit->code, 0) << second->output();
    EXPECT_EQ(vantle::test::fileState(settingsFile), settingsBefore);

    // The running copy shows its window again and has the focus.
    EXPECT_TRUE(waitUntil([&] { return m_x->isViewable(window) && m_x->focus() == window; }, 20000))
        << "viewable " << m_x->isViewable(window) << ", focus " << m_x->focus() << " (window " << window << ")";
    EXPECT_TRUE(first->isRunning());

    // A copy on other settings runs beside it: the same HOME and runtime folder with another XDG_CONFIG_HOME.
    // (Every folder that names the settings gives its own key: tests/platform/SingleInstanceTest.cpp.)
    auto otherConfig = start(home(QStringLiteral("home"), m_dir.filePath(QStringLiteral("home/other-config"))));
    EXPECT_NE(windowOf(*otherConfig), 0u) << otherConfig->output();
    EXPECT_TRUE(first->isRunning());

    quit(*otherConfig);
    quit(*first);
}

TEST_F(SingleCopyProgramTest, ACopyThatWasKilledOrIsQuittingNeverBlocksANewStart)
{
    const Home shared = home(QStringLiteral("home"));
    auto killed = start(shared);
    ASSERT_NE(windowOf(*killed), 0u) << killed->output();
    killed->signal(SIGKILL);
    ASSERT_TRUE(killed->waitForExit(60000));

    // The killed copy left its socket behind; the next start runs all the same.
    auto next = start(shared);
    ASSERT_NE(windowOf(*next), 0u) << next->output();

    // A start right after SIGTERM runs, though the copy that quits may still be on its quit path.
    next->signal(SIGTERM);
    auto afterQuit = start(shared);
    EXPECT_NE(windowOf(*afterQuit), 0u) << afterQuit->output();
    const auto exit = next->waitForExit(60000);
    ASSERT_TRUE(exit);
    EXPECT_FALSE(exit->crashed) << next->output();
    EXPECT_EQ(exit->code, 0) << next->output();
    quit(*afterQuit);
}
