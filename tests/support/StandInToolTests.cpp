#include "StandInTool.h"
#include "TestEnvironment.h"
#include "ToolRunner.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

using vantle::test::runTool;
using vantle::test::StandInTool;
using vantle::test::TestEnvironment;

namespace {

// The stand-in scripts print whatever they are given, so a test can reproduce texts that only a live
// YouTube session would produce.
TEST(StandInToolTest, FixedOutputIsPassedThroughByteForByte)
{
    StandInTool tools;
    // Holds what a shell would change if the quoting failed: both kinds of quotes, a variable, a
    // command in backticks and a backslash. The final newline shows that none is lost or added.
    const QByteArray out = "line one\nit's \"quoted\" $HOME `date` \\ done\n";
    const QByteArray err = "ERROR: [youtube] abc: Sign in to confirm you\xe2\x80\x99re not a bot\n";
    const QString path = tools.addFixedOutput(QStringLiteral("yt-dlp"), out, err, 1);
    EXPECT_EQ(QFileInfo(path).absolutePath(), tools.folder());
    EXPECT_TRUE(QFileInfo(path).isExecutable());
    const auto result = runTool(path, {QStringLiteral("--dump-single-json"), QStringLiteral("a b")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.standardOutput, out);
    EXPECT_EQ(result.standardError, err);
    // The argument with a space stays on one line, which shows it reached the script as one
    // argument. The "--" closes the run.
    EXPECT_EQ(tools.argumentLog(), "--dump-single-json\na b\n--\n");
}

TEST(StandInToolTest, ShellAndPythonScriptsRun)
{
    StandInTool tools;
    const QString sh = tools.addShellScript(QStringLiteral("tool-sh"),
                                            R"(if [ "$1" = "--help" ]; then echo "  --js-runtimes RUNTIMES"; fi)");
    EXPECT_EQ(runTool(sh, {QStringLiteral("--help")}).standardOutput, "  --js-runtimes RUNTIMES\n");
    // Without arguments "$1" is empty, so the condition is false and nothing is printed.
    EXPECT_EQ(runTool(sh, {}).standardOutput, "");
    const QString py =
        tools.addPythonScript(QStringLiteral("tool-py"), "import sys\nprint(len(sys.argv) - 1)\nsys.exit(3)");
    // sys.argv also counts the script itself, so x and y give 3 - 1 = 2. The exit code 3 differs
    // from the usual 0 and 1, so it can only come from the script's last line.
    const auto result = runTool(py, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, "2\n");
    // The explicit 0644 replaces the default of 0755, so this shows that addFile() applies the
    // mode it is given.
    const QString plain = tools.addFile(QStringLiteral("not-executable"), "data", 0644);
    EXPECT_FALSE(QFileInfo(plain).isExecutable());
}

TEST(StandInToolTest, FolderIsRemovedWithTheObject)
{
    QString folder;
    {
        // The inner scope ends the object's life before the last check; the path is copied out
        // because tools is gone by then.
        StandInTool tools;
        folder = tools.folder();
        tools.addShellScript(QStringLiteral("x"), "exit 0");
        EXPECT_TRUE(QFileInfo::exists(folder));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(TestEnvironmentTest, HomeAndSettingsArePrivateTemporaryFiles)
{
    const QString home = TestEnvironment::home();
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation).startsWith(home));
    // Requests to the loopback address must not go through a proxy set on the machine.
    EXPECT_TRUE(qgetenv("no_proxy").contains("127.0.0.1"));

    const QString settings = TestEnvironment::useFreshSettings();
    EXPECT_TRUE(settings.startsWith(home));
    auto& store = platform::SettingsStore::shared();
    EXPECT_EQ(store.filePath(), settings);
    EXPECT_FALSE(store.contains(QStringLiteral("appearance")));
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    // The next check looks at the disk, so the value has to be written out first.
    store.sync();
    EXPECT_TRUE(QFileInfo::exists(settings));
    // A fresh file starts empty again.
    TestEnvironment::useFreshSettings();
    // The value was stored in the earlier file, so its absence shows that the store now reads
    // another one.
    EXPECT_FALSE(platform::SettingsStore::shared().contains(QStringLiteral("appearance")));
}

TEST(TestEnvironmentTest, WaitUntilRunsTheEventLoop)
{
    bool fired = false;
    // The timer can fire only while events are processed, so a true result shows that waitUntil()
    // runs the loop as it waits.
    QTimer::singleShot(50, [&fired] { fired = true; });
    EXPECT_TRUE(vantle::test::waitUntil([&fired] { return fired; }));
    // A condition that stays false must end in a false result, not an endless wait.
    EXPECT_FALSE(vantle::test::waitUntil([] { return false; }, 100));
}

} // namespace
