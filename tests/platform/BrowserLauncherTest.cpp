/*
 * Runs the browser launcher, the detached process helpers, the folder probe and the privacy
 * settings opener against shell scripts that log their own arguments. The fixture points the XDG
 * data variables and PATH at temporary folders; a test then adds desktop files and scripts, calls
 * the launcher and reads back through runs() who was called and with what. A script that was
 * started but not awaited may log after the call has returned, so those tests poll the log before
 * checking it. ScopedEnv puts the environment back afterwards.
 */
#include "platform/BrowserLauncher.h"
#include "StandInTool.h"
#include "TestEnvironment.h"
#include "platform/DetachedProcess.h"
#include "platform/FolderProbe.h"
#include "platform/PrivacySettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

// Browsers, gio and the desktop's settings panels are not part of the test machine: stand-in scripts in
// a temporary PATH folder record how they were called. Desktop files live in temporary XDG folders.

using platform::BrowserLauncher::Application;
using platform::BrowserLauncher::Browser;
namespace launcher = platform::BrowserLauncher;

namespace {

// The nested percent escapes and the & make any decoding, second encoding or splitting of the link
// visible in the logged argument.
const QUrl kSignIn(QStringLiteral("https://www.youtube.com/signin?next=%2Fwatch%3Fv%3Dx&hl=en"));

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    // Whether the variable existed is kept apart from its value, since an unset variable and an
    // empty one both read as empty. The name is kept as a bare pointer, so it must outlive the
    // object; the callers pass literals.
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name), m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Creates missing parent folders first. A failed ASSERT returns from this helper and not from the
// calling test, which goes on with the failure recorded. The content is flushed when file is
// closed by its destructor.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

const QByteArray kDesktopEntry = "[Desktop Entry]\nType=Application\nName=Browser\nExec=browser %u\n";

class BrowserLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome.isValid());
        ASSERT_TRUE(dataDirs.isValid());
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", QFile::encodeName(dataHome.path())));
        env.emplace_back(std::make_unique<ScopedEnv>("XDG_DATA_DIRS", QFile::encodeName(dataDirs.path())));
        env.emplace_back(std::make_unique<ScopedEnv>("PATH", QFile::encodeName(tools.folder())));
    }

    // A stand-in whose every run is logged as: its name, each argument on a line, then "--".
    QString addTool(const QString& name, const QByteArray& rest = {})
    {
        return tools.addShellScript(name, "set -- " + name.toUtf8() + " \"$@\"\n" + tools.logArguments() + rest);
    }

    // Turns the log back into one list per run: "gio\nlaunch\n--\n" gives {{"gio", "launch"}}.
    // Lines after the last "--" are dropped, so a run still being written is not counted. Blank
    // lines are skipped, which means an empty argument does not show.
    QList<QStringList> runs() const
    {
        QList<QStringList> result;
        QStringList current;
        for (const QByteArray& line : tools.argumentLog().split('\n')) {
            if (line == "--") {
                result << current;
                current.clear();
            } else if (!line.isEmpty()) {
                current << QString::fromUtf8(line);
            }
        }
        return result;
    }

    QTemporaryDir dataHome;
    QTemporaryDir dataDirs;
    vantle::test::StandInTool tools;
    // Declared last, so it is destroyed first and the variables are restored before the folders
    // they name disappear. The entries are held by pointer because a growing vector would
    // otherwise copy ScopedEnv objects and destroy the old ones, and each of those destructors
    // would restore the variable early.
    std::vector<std::unique_ptr<ScopedEnv>> env;
};

TEST_F(BrowserLauncherTest, LooksForDesktopFilesByPreferenceThenOnPath)
{
    // Nothing installed.
    EXPECT_EQ(launcher::find(Browser::firefox), std::nullopt);

    // firefox.desktop in the user's folder, firefox-esr.desktop in the system folder: the preferred ID
    // wins whatever folder holds it.
    writeFile(dataHome.filePath(QStringLiteral("applications/firefox.desktop")), kDesktopEntry);
    writeFile(dataDirs.filePath(QStringLiteral("applications/firefox-esr.desktop")), kDesktopEntry);
    // The order of IDs outranks the order of folders: firefox-esr comes before firefox, although
    // firefox.desktop lies in the user's folder, which is searched first.
    std::optional<Application> found = launcher::find(Browser::firefox);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->desktopFile, dataDirs.filePath(QStringLiteral("applications/firefox-esr.desktop")));
    EXPECT_EQ(found->executable, std::nullopt);

    // The same ID in both folders: the user's copy wins; a copy marked Hidden counts as removed.
    writeFile(dataHome.filePath(QStringLiteral("applications/firefox-esr.desktop")),
              "[Desktop Entry]\nType=Application\nHidden = true\n");
    // The hidden copy is passed over and the search goes on to the same ID in the system folder,
    // not to firefox.desktop. The spaces around "=" in the entry check that the key is still
    // recognised.
    found = launcher::find(Browser::firefox);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->desktopFile, dataDirs.filePath(QStringLiteral("applications/firefox-esr.desktop")));

    // Executables: the first name of the list that is on PATH.
    const QString plain = addTool(QStringLiteral("brave-browser-stable"));
    found = launcher::find(Browser::brave);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->desktopFile, std::nullopt);
    EXPECT_EQ(found->executable, plain);
    const QString preferred = addTool(QStringLiteral("brave-browser"));
    // Both names are on PATH now, and the result changes from brave-browser-stable to
    // brave-browser, so the position in the name list decides and not which was installed first.
    EXPECT_EQ(launcher::find(Browser::brave)->executable, preferred);

    // Flatpak's desktop-file IDs are known too.
    writeFile(dataHome.filePath(QStringLiteral("applications/com.google.Chrome.desktop")), kDesktopEntry);
    EXPECT_EQ(launcher::find(Browser::chrome)->desktopFile,
              dataHome.filePath(QStringLiteral("applications/com.google.Chrome.desktop")));
    EXPECT_EQ(launcher::find(Browser::edge), std::nullopt);
}

TEST_F(BrowserLauncherTest, FolderListStartsWithTheUserFolderAndAddsFlatpakExports)
{
    const QStringList folders = launcher::applicationFolders();
    // Guards the at() calls below. The Flatpak folder is looked up without a fixed position, as
    // other folders may come before it.
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders.at(0), QDir::cleanPath(dataHome.path()) + QStringLiteral("/applications"));
    EXPECT_EQ(folders.at(1), QDir::cleanPath(dataDirs.path()) + QStringLiteral("/applications"));
    EXPECT_TRUE(folders.contains(QStringLiteral("/var/lib/flatpak/exports/share/applications")));
}

TEST_F(BrowserLauncherTest, DesktopFileOpensThroughGio)
{
    addTool(QStringLiteral("gio"));
    const QString desktop = dataHome.filePath(QStringLiteral("applications/microsoft-edge.desktop"));
    writeFile(desktop, kDesktopEntry);
    // The executable is on PATH as well, so starting the browser a second time, past gio, would
    // add a run to the log.
    const QString browser = addTool(QStringLiteral("microsoft-edge"));
    const std::optional<Application> app = launcher::find(Browser::edge);
    ASSERT_TRUE(app);
    EXPECT_EQ(launcher::openBlocking(kSignIn, *app), std::nullopt);
    const QList<QStringList> log = runs();
    ASSERT_EQ(log.size(), 1); // the browser itself is not started a second time
    EXPECT_EQ(log.at(0), (QStringList{QStringLiteral("gio"), QStringLiteral("launch"), desktop,
                                      kSignIn.toString(QUrl::FullyEncoded)}));
}

TEST_F(BrowserLauncherTest, FailedGioFallsBackToTheExecutableOnce)
{
    // The run is logged before the exit, so the failed attempt still appears as the first entry.
    addTool(QStringLiteral("gio"), "exit 2\n");
    writeFile(dataHome.filePath(QStringLiteral("applications/firefox.desktop")), kDesktopEntry);
    addTool(QStringLiteral("firefox"));
    const std::optional<Application> app = launcher::find(Browser::firefox);
    ASSERT_TRUE(app && app->desktopFile && app->executable);
    EXPECT_EQ(launcher::openBlocking(kSignIn, *app), std::nullopt);
    // The fallback browser is started detached and may log after openBlocking() has returned,
    // hence the wait for the second run.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return runs().size() == 2; }, 20000));
    const QList<QStringList> log = runs();
    EXPECT_EQ(log.at(0).first(), QStringLiteral("gio"));
    // The link is the browser's one argument, exactly as given.
    EXPECT_EQ(log.at(1), (QStringList{QStringLiteral("firefox"), kSignIn.toString(QUrl::FullyEncoded)}));
}

TEST_F(BrowserLauncherTest, BothWaysFailingReportTheLastError)
{
    addTool(QStringLiteral("gio"), "exit 1\n");
    writeFile(dataHome.filePath(QStringLiteral("applications/firefox.desktop")), kDesktopEntry);
    // Built by hand instead of through find(), because it has to name an executable that does not
    // exist.
    const Application app{dataHome.filePath(QStringLiteral("applications/firefox.desktop")),
                          tools.folder() + QStringLiteral("/missing-firefox")};
    const std::optional<QString> error = launcher::openBlocking(kSignIn, app);
    ASSERT_TRUE(error);
    // gio failed with status 1 before this, yet the message names the executable: the error of the
    // last way tried is the one returned.
    EXPECT_TRUE(error->contains(QStringLiteral("missing-firefox"))) << error->toStdString();
    EXPECT_EQ(runs().size(), 1); // gio once, nothing else

    // A desktop file alone: gio's failure is the error.
    const std::optional<QString> gioError = launcher::openBlocking(kSignIn, Application{app.desktopFile, std::nullopt});
    ASSERT_TRUE(gioError);
    EXPECT_TRUE(gioError->contains(QStringLiteral("status 1"))) << gioError->toStdString();
}

TEST_F(BrowserLauncherTest, ExecutableIsStartedDetachedAndNotAwaited)
{
    // A browser that was not running keeps running: the open must not wait for it.
    const QString marker = tools.folder() + QStringLiteral("/ended");
    const QString browser =
        addTool(QStringLiteral("google-chrome"), "sleep 10\ntouch '" + QFile::encodeName(marker) + "'\n");
    EXPECT_EQ(launcher::openBlocking(kSignIn, Application{std::nullopt, browser}), std::nullopt);
    // A null result says the start succeeded, not that the script has got as far as its log line,
    // so the log is polled.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return runs().size() == 1; }, 20000));
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(BrowserLauncherTest, OnlyWebLinksAreHandedToABrowser)
{
    const QString browser = addTool(QStringLiteral("firefox"));
    // Three kinds of refusal: a local file, text without a scheme that a browser would read as an
    // option, and a script link. Each must give an error although the browser itself exists.
    for (const QString& link : {QStringLiteral("file:///etc/passwd"), QStringLiteral("--new-window"),
                                QStringLiteral("javascript:alert(1)")}) {
        EXPECT_TRUE(launcher::openBlocking(QUrl(link), Application{std::nullopt, browser})) << link.toStdString();
    }
    // That nothing happens cannot be polled for, so a wrongly started script gets 200 ms to show
    // up in the log.
    vantle::test::processEventsFor(200);
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(BrowserLauncherTest, OpenReportsOnTheMainThread)
{
    const QString browser = addTool(QStringLiteral("firefox"));
    QObject receiver;
    // The outer optional tells whether the callback has run, the inner one whether it brought an
    // error. A finished, successful open is therefore a set outer value holding an empty inner
    // one.
    std::optional<std::optional<QString>> result;
    launcher::open(kSignIn, Application{std::nullopt, browser}, &receiver,
                   [&](const std::optional<QString>& error) { result = error; });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_EQ(*result, std::nullopt);

    // Cleared so that the next wait cannot be satisfied by the first call's result.
    result.reset();
    launcher::open(kSignIn, Application{std::nullopt, tools.folder() + QStringLiteral("/nothing")}, &receiver,
                   [&](const std::optional<QString>& error) { result = error; });
    ASSERT_TRUE(vantle::test::waitUntil([&] { return result.has_value(); }, 20000));
    EXPECT_TRUE(result->has_value());
}

// ---- Detached processes ----

TEST(DetachedProcessTest, ReportsExitStartFailureAndTimeout)
{
    vantle::test::StandInTool tools;
    // The script exits with its first argument, so code 3 below shows both that arguments arrive
    // and that the exit code comes back.
    const QString script = tools.addShellScript(QStringLiteral("tool"), "exit \"$1\"\n");
    std::optional<platform::ProcessExit> exit = platform::runDetached(script, {QStringLiteral("3")}, 20000);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 3);
    EXPECT_FALSE(exit->crashed);
    // A program that cannot be started throws; an empty result is kept for a run that exceeds its
    // time limit, as with the slow script below (5 s against 100 ms).
    EXPECT_THROW(platform::runDetached(tools.folder() + QStringLiteral("/none"), {}, 1000),
                 platform::ProcessStartError);
    EXPECT_THROW(platform::startDetached(tools.folder() + QStringLiteral("/none"), {}), platform::ProcessStartError);
    const QString slow = tools.addShellScript(QStringLiteral("slow"), "sleep 5\n");
    EXPECT_EQ(platform::runDetached(slow, {}, 100), std::nullopt);
}

// ---- Folder probe ----

TEST(FolderProbeTest, WritableFolderLeavesNothingBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(platform::probeFolderWritable(dir.path()));
    // Hidden entries are listed too, so a probe file with a leading dot would be noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST(FolderProbeTest, UnwritableOrMissingFoldersAreReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int error = 0;
    EXPECT_FALSE(platform::probeFolderWritable(dir.filePath(QStringLiteral("missing")), &error));
    EXPECT_EQ(error, ENOENT);
    // An empty path counts as not writable, and the error pointer may be left out.
    EXPECT_FALSE(platform::probeFolderWritable(QString()));
    // A file in place of the folder.
    writeFile(dir.filePath(QStringLiteral("file")), "x");
    EXPECT_FALSE(platform::probeFolderWritable(dir.filePath(QStringLiteral("file")), &error));
    // error still held ENOENT from the missing folder, so ENOTDIR proves that this call set it.
    EXPECT_EQ(error, ENOTDIR);
    if (::geteuid() != 0) { // root writes anywhere
        const QString locked = dir.filePath(QStringLiteral("locked"));
        ASSERT_TRUE(QDir().mkdir(locked));
        // Read and execute without write: the folder can be entered and listed, but nothing can be
        // created in it.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(platform::probeFolderWritable(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// ---- Privacy settings ----

TEST(PrivacySettingsTest, ResetIsUnsupportedAndOpenerTriesGnomeThenKde)
{
    EXPECT_EQ(platform::PrivacySettings::resetApplicationPermissions(),
              platform::PrivacySettings::ResetResult::unsupported);

    vantle::test::StandInTool tools;
    // PATH is replaced, not extended, so neither settings program of the machine can be found.
    // Being declared after tools, it is restored before the tools folder goes.
    ScopedEnv path("PATH", QFile::encodeName(tools.folder()));
    EXPECT_FALSE(platform::PrivacySettings::openPrivacySettings());

    tools.addShellScript(QStringLiteral("systemsettings"), "set -- systemsettings \"$@\"\n" + tools.logArguments());
    EXPECT_TRUE(platform::PrivacySettings::openPrivacySettings());
    ASSERT_TRUE(vantle::test::waitUntil([&] { return tools.argumentLog() == "systemsettings\n--\n"; }, 20000));

    // Both programs are now on PATH, so the new run shows that GNOME's is tried first. The log
    // still begins with the earlier systemsettings run, which is why its end is compared.
    tools.addShellScript(QStringLiteral("gnome-control-center"),
                         "set -- gnome-control-center \"$@\"\n" + tools.logArguments());
    EXPECT_TRUE(platform::PrivacySettings::openPrivacySettings());
    ASSERT_TRUE(vantle::test::waitUntil(
        [&] { return tools.argumentLog().endsWith("gnome-control-center\nprivacy\n--\n"); }, 20000));
}

} // namespace
