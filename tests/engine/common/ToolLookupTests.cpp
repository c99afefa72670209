/*
 * Checks how external command-line tools are located and how they are started. The first tests
 * cover the order of search folders and the choice of a file within them, the later ones the
 * environment given to a tool and the optional JavaScript runtime arguments for yt-dlp. Folder
 * order and environment are tested with made-up paths, file selection with real files in a
 * temporary folder. Two tests also need tools installed on the machine. The answer about yt-dlp's
 * options is cached between calls, so the test that counts questions clears that cache first.
 */
#include "EngineTestPrinters.h"
#include "StandInTool.h"
#include "engine/common/ToolLookup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace YTDLPService;

namespace {

TEST(ToolLookupTest, SearchFolderOrderAndPathEntries)
{
    const QString home = QStringLiteral("/home/ana");
    // These folders are searched even without a PATH, and they come before its entries.
    const QStringList fixed{QStringLiteral("/home/ana/.local/bin"), QStringLiteral("/usr/local/bin"),
                            QStringLiteral("/usr/bin")};
    struct Case {
        // Empty means that there is no resource folder, so the two Tools folders drop out of the
        // list.
        std::optional<QString> resources;
        // Empty means that PATH is not set at all, which is a different input from a PATH set to
        // an empty string; both give just the fixed folders.
        std::optional<QString> path;
        QStringList expected;
    };
    // The folder for the processor comes before the general Tools folder, so a build for this
    // processor is found first.
    const QStringList withResources = QStringList{QStringLiteral("/opt/vantle/share/vantle/Tools/x86_64"),
                                                  QStringLiteral("/opt/vantle/share/vantle/Tools")} +
                                      fixed;
    const Case cases[] = {
        {QStringLiteral("/opt/vantle/share/vantle"), std::nullopt, withResources},
        {std::nullopt, std::nullopt, fixed},
        {std::nullopt, QStringLiteral("/a:/b"), fixed + QStringList{QStringLiteral("/a"), QStringLiteral("/b")}},
        // Empty entries (leading, trailing, doubled ":") add no folder.
        {std::nullopt, QStringLiteral(":/a::/b:"), fixed + QStringList{QStringLiteral("/a"), QStringLiteral("/b")}},
        {std::nullopt, QStringLiteral(""), fixed},
        // Relative entries would run whatever sits in the current folder: skipped.
        {std::nullopt, QStringLiteral(".:bin:/c:./x"), fixed + QStringList{QStringLiteral("/c")}},
        // Duplicates are kept, in PATH order.
        {std::nullopt, QStringLiteral("/usr/bin:/d:/usr/bin"),
         fixed + QStringList{QStringLiteral("/usr/bin"), QStringLiteral("/d"), QStringLiteral("/usr/bin")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolSearchFolders(c.resources, QStringLiteral("x86_64"), home, c.path), c.expected)
            << c.path.value_or(QStringLiteral("<no PATH>")).toStdString();
}

TEST(ToolLookupTest, FirstExecutableRegularFileWins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString processor = dir.filePath(QStringLiteral("Tools/x86_64"));
    const QString system = dir.filePath(QStringLiteral("usr-bin"));
    const QString notExecutable = dir.filePath(QStringLiteral("plain"));
    const QString folderNamed = dir.filePath(QStringLiteral("folder"));
    for (const QString& folder : {processor, system, notExecutable, folderNamed})
        ASSERT_TRUE(QDir().mkpath(folder));
    // A failed ASSERT inside the lambda returns from the lambda and not from the test; the lookups
    // below would then fail as well. The permissions are set explicitly so that the result does
    // not depend on the umask.
    auto write = [](const QString& path, bool executable) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                       : QFile::ReadOwner | QFile::WriteOwner);
    };
    write(processor + QStringLiteral("/yt-dlp"), true);
    write(system + QStringLiteral("/yt-dlp"), true);
    write(system + QStringLiteral("/ffmpeg"), true);
    write(notExecutable + QStringLiteral("/ffmpeg"), false);
    // A folder normally has its execute bit set, so a check of that bit alone would accept this
    // one as a program.
    ASSERT_TRUE(QDir().mkpath(folderNamed + QStringLiteral("/ffmpeg")));

    // Both folders hold a usable yt-dlp, so only their order decides.
    EXPECT_EQ(findExecutable(QStringLiteral("yt-dlp"), {processor, system}), processor + QStringLiteral("/yt-dlp"));
    // A file without the execute bit and a folder of that name are passed over.
    EXPECT_EQ(findExecutable(QStringLiteral("ffmpeg"), {notExecutable, folderNamed, system}),
              system + QStringLiteral("/ffmpeg"));
    EXPECT_EQ(findExecutable(QStringLiteral("deno"), {processor, system}), std::nullopt);
    EXPECT_EQ(findExecutable(QStringLiteral("../usr-bin/ffmpeg"), {processor}), std::nullopt);
    // With an empty name there is no file to look for, even though the folder exists.
    EXPECT_EQ(findExecutable(QString(), {system}), std::nullopt);
}

TEST(ToolLookupTest, FindsTheInstalledTools)
{
    // The suite runs on a machine with yt-dlp, ffmpeg and ffprobe installed.
    for (const char* name : {"yt-dlp", "ffmpeg", "ffprobe"}) {
        const auto found = executable(QString::fromLatin1(name));
        // Must be ASSERT, since the lines below dereference the result.
        ASSERT_TRUE(found.has_value()) << name;
        EXPECT_TRUE(QFileInfo(*found).isExecutable());
        // An absolute path keeps its meaning when the tool is started with another working folder.
        EXPECT_TRUE(QFileInfo(*found).isAbsolute());
    }
    EXPECT_EQ(executable(QStringLiteral("vantle-no-such-tool")), std::nullopt);
}

TEST(ToolLookupTest, EnvironmentPutsToolFoldersFirst)
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    base.insert(QStringLiteral("HOME"), QStringLiteral("/home/ana"));
    const QString resources = QStringLiteral("/opt/vantle/share/vantle");

    // The tool folders go in front of the inherited PATH, so that a supplied tool also wins when
    // one tool starts another by name. The other variables of base are carried over.
    QProcessEnvironment env = toolEnvironment(base, resources, QStringLiteral("x86_64"));
    EXPECT_EQ(env.value(QStringLiteral("PATH")),
              QStringLiteral("/opt/vantle/share/vantle/Tools/x86_64:/opt/vantle/share/vantle/Tools:/usr/bin:/bin"));
    // Deno reads this variable and then skips its check for a newer version.
    EXPECT_EQ(env.value(QStringLiteral("DENO_NO_UPDATE_CHECK")), QStringLiteral("1"));
    EXPECT_EQ(env.value(QStringLiteral("HOME")), QStringLiteral("/home/ana"));

    env = toolEnvironment(base, std::nullopt, QStringLiteral("x86_64"));
    EXPECT_EQ(env.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin:/bin"));

    // With no PATH to append to, the result must end without a ":", since a trailing one is an
    // empty entry.
    QProcessEnvironment noPath;
    env = toolEnvironment(noPath, resources, QStringLiteral("x86_64"));
    EXPECT_EQ(env.value(QStringLiteral("PATH")),
              QStringLiteral("/opt/vantle/share/vantle/Tools/x86_64:/opt/vantle/share/vantle/Tools"));
    env = toolEnvironment(noPath, std::nullopt, QStringLiteral("x86_64"));
    // With neither resources nor an inherited PATH, the variable stays unset instead of being
    // created empty.
    EXPECT_FALSE(env.contains(QStringLiteral("PATH")));

    // An empty PATH must not become an empty entry (the current folder).
    QProcessEnvironment emptyPath;
    emptyPath.insert(QStringLiteral("PATH"), QString());
    env = toolEnvironment(emptyPath, resources, QStringLiteral("x86_64"));
    EXPECT_EQ(env.value(QStringLiteral("PATH")),
              QStringLiteral("/opt/vantle/share/vantle/Tools/x86_64:/opt/vantle/share/vantle/Tools"));
}

// A stand-in yt-dlp answers --help: the real yt-dlp of this system predates "--js-runtimes", and a newer one
// cannot be installed offline.
TEST(ToolLookupTest, JavascriptRuntimeOnlyWhenYtDlpKnowsTheOption)
{
    vantle::test::StandInTool tools;
    // Each yt-dlp script logs its arguments before it prints its help, so the log shows how often
    // it was started. The two differ in whether the help mentions the option.
    const QString knows =
        tools.addShellScript(QStringLiteral("yt-dlp-new"),
                             tools.logArguments() + "echo '  --js-runtimes RUNTIMES   JavaScript runtimes to use'\n");
    const QString older =
        tools.addShellScript(QStringLiteral("yt-dlp-old"), tools.logArguments() + "echo '  --cookies FILE'\n");
    // This script does not log, so the count below comes from the yt-dlp scripts alone.
    const QString deno = tools.addShellScript(QStringLiteral("deno"), "exit 0\n");
    // Starts from an empty cache; answers left by earlier calls would change the number of --help
    // runs counted below.
    resetJavascriptRuntimeSupportCache();

    // The runtime is passed as one argument made of its name, a colon and the path of the program.
    EXPECT_EQ(javascriptRuntimeArguments(deno, knows),
              (QStringList{QStringLiteral("--js-runtimes"), QStringLiteral("deno:") + deno}));
    EXPECT_EQ(javascriptRuntimeArguments(deno, older), QStringList());
    // Without a runtime there is nothing to pass, even to a yt-dlp that knows the option.
    EXPECT_EQ(javascriptRuntimeArguments(std::nullopt, knows), QStringList());
    // Asked once per yt-dlp path.
    EXPECT_EQ(javascriptRuntimeArguments(deno, knows).size(), 2);
    EXPECT_EQ(javascriptRuntimeArguments(deno, older), QStringList());
    // Four calls with deno were made for two paths, which leaves one --help run for each path. The
    // negative answer is therefore remembered as well as the positive one.
    EXPECT_EQ(tools.argumentLog().count("--help"), 2);

    // The installed yt-dlp does not know the option: deno found or not, nothing is added.
    const auto installed = executable(QStringLiteral("yt-dlp"));
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(javascriptRuntimeArguments(deno, *installed), QStringList());
    // Drops the answers for scripts of this test so that they do not reach later tests.
    resetJavascriptRuntimeSupportCache();
}

} // namespace
