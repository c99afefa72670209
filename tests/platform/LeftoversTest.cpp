// What a copy of the application that ended suddenly leaves behind, and what the next start removes: its
// private temporary folders and the unfinished outputs its runs noted. Living copies keep theirs; nothing
// else is ever touched.
#include "platform/Files.h"
#include "platform/TempFolders.h"
#include "platform/UnfinishedOutputs.h"

#include "ChildScenario.h"
#include "FileState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::UnfinishedOutputs;
using vantle::test::ChildScenario;
using vantle::test::fileState;
using vantle::test::FileState;

namespace {

QString uuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Sets a file's or a folder's modification time hours back (its change time stays: it cannot be set).
bool ageBy(const QString& path, int hours)
{
    const timespec past{::time(nullptr) - hours * 3600, 0};
    const timespec times[2] = {past, past};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// An entry as a run that ended without removing it leaves it: its notes, and no process holding its lock.
bool writeAbandonedEntry(const QString& folder, const QList<std::pair<QString, QDateTime>>& notes,
                         const QByteArray& tail = {})
{
    QByteArray bytes;
    for (const auto& [path, since] : notes)
        bytes += QStringLiteral("{\"path\":\"%1\",\"since\":%2}\n").arg(path).arg(since.toMSecsSinceEpoch()).toUtf8();
    return QDir().mkpath(folder) &&
           writeFile(folder + QLatin1Char('/') + uuidText() + QStringLiteral(".entry"), bytes + tail);
}

// Points the temporary location and the state folder at folders of the test's own.
class LeftoversTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(temporary()));
        ASSERT_TRUE(QDir().mkpath(downloads()));
        m_oldTmp = qgetenv("TMPDIR");
        m_oldState = qgetenv("XDG_STATE_HOME");
        qputenv("TMPDIR", QFile::encodeName(temporary()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("state"))));
    }
    void TearDown() override
    {
        qputenv("TMPDIR", m_oldTmp);
        qputenv("XDG_STATE_HOME", m_oldState);
    }

    QString temporary() const { return m_root.filePath(QStringLiteral("tmp")); }
    QString downloads() const { return m_root.filePath(QStringLiteral("Downloads")); }
    QString notes() const { return UnfinishedOutputs::folder(); }

    QTemporaryDir m_root;
    QByteArray m_oldTmp;
    QByteArray m_oldState;
};

} // namespace

TEST_F(LeftoversTest, OnlyOurOwnTemporaryFoldersThatNoProcessHoldsAreRemoved)
{
    // Ours, held by this process.
    const QString held = platform::makePrivateTempFolder(QStringLiteral("VantleTools-"));
    ASSERT_TRUE(writeFile(held + QStringLiteral("/result.mp4"), "result"));
    EXPECT_TRUE(QFileInfo(held + QLatin1Char('/') + platform::tempFolderLockName()).isFile());
    // Ours, left by a process that ended: its lock file is there and nobody holds it.
    const QString left = temporary() + QStringLiteral("/VantleFFmpegReports-") + uuidText();
    ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/sub")));
    ASSERT_TRUE(writeFile(left + QLatin1Char('/') + platform::tempFolderLockName(), {}));
    ASSERT_TRUE(writeFile(left + QStringLiteral("/sub/ffmpeg.log"), "log"));
    // Without a lock file (made before folders had one): kept while anything in it changed within the hour.
    const QString oldStyleBusy = temporary() + QStringLiteral("/VantleSession-") + uuidText();
    const QString oldStyleQuiet = temporary() + QStringLiteral("/VantlePreviews-") + uuidText();
    for (const QString& folder : {oldStyleBusy, oldStyleQuiet}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/a.mp4"), "a"));
        ASSERT_TRUE(ageBy(folder, 2));
    }
    ASSERT_TRUE(ageBy(oldStyleQuiet + QStringLiteral("/a.mp4"), 2));
    // Not ours: other names, a file and a link with our name (the link's folder holds a free lock).
    const QString target = m_root.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(writeFile(target + QLatin1Char('/') + platform::tempFolderLockName(), {}));
    ASSERT_TRUE(QFile::link(target, temporary() + QStringLiteral("/VantleTranscript-") + uuidText()));
    ASSERT_TRUE(writeFile(temporary() + QStringLiteral("/VantleTools-") + uuidText(), "a file"));
    const QStringList foreign{QStringLiteral("VantleTools-") + uuidText().toLower(),
                              QStringLiteral("VantleToolsX-") + uuidText(), QStringLiteral("VantleTools-"),
                              QStringLiteral("Other-") + uuidText()};
    for (const QString& name : foreign) {
        ASSERT_TRUE(QDir().mkpath(temporary() + QLatin1Char('/') + name));
        ASSERT_TRUE(
            writeFile(temporary() + QLatin1Char('/') + name + QLatin1Char('/') + platform::tempFolderLockName(), {}));
    }
    QStringList before = entries(temporary());
    before.removeAll(QFileInfo(left).fileName());
    before.removeAll(QFileInfo(oldStyleQuiet).fileName());

    const QStringList removed = platform::removeAbandonedTempFolders(temporary());
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()), (QSet<QString>{left, oldStyleQuiet}));
    EXPECT_EQ(entries(temporary()), before);
    EXPECT_TRUE(QFile::exists(held + QStringLiteral("/result.mp4")));
    EXPECT_EQ(entries(target), QStringList{platform::tempFolderLockName()});

    // Once its owner removes it, the folder is gone with its lock.
    platform::removeFolder(held);
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_TRUE(platform::removeAbandonedTempFolders(temporary()).isEmpty());
}

TEST_F(LeftoversTest, NotedOutputsOfAnEndedRunAreRemovedOnlyWhileTheyLookAsNoted)
{
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QString hidden = downloads() + QStringLiteral("/.Vantle-") + uuidText() + QStringLiteral(".webm");
    const QString result = downloads() + QStringLiteral("/Clip.mp3");
    const QString older = downloads() + QStringLiteral("/Older.mp3");
    const QString link = downloads() + QStringLiteral("/.vantle-0123456789abcdef.part");
    const QString folder = downloads() + QStringLiteral("/Folder.mp4");
    const QString missing = downloads() + QStringLiteral("/.Vantle-") + uuidText() + QStringLiteral(".mkv");
    const QString stillWritten = downloads() + QStringLiteral("/Running.mp3");
    const QString userHidden = downloads() + QStringLiteral("/.notes");
    for (const QString& file : {hidden, result, older, stillWritten, userHidden})
        ASSERT_TRUE(writeFile(file, "bytes"));
    ASSERT_TRUE(QFile::link(userHidden, link));
    ASSERT_TRUE(QDir().mkpath(folder));

    // A living run notes a file that an ended run's entry names too.
    UnfinishedOutputs living;
    living.add(stillWritten, start);
    const QStringList livingEntries = QDir(notes()).entryList({QStringLiteral("*.entry")}, QDir::Files);
    ASSERT_EQ(livingEntries.size(), 1);

    // An ended run noted these; "older" was noted as changing only later than it did (it is not what was noted).
    ASSERT_TRUE(writeAbandonedEntry(notes(),
                                    {{hidden, start},
                                     {result, start},
                                     {older, start.addSecs(600)},
                                     {link, start},
                                     {folder, start},
                                     {missing, start},
                                     {stillWritten, start},
                                     {QStringLiteral("relative/path.mp3"), start}},
                                    // A last note cut off while it was written.
                                    "{\"path\":\"" + QFile::encodeName(userHidden)));
    const FileState user = fileState(userHidden);

    const QStringList removed = UnfinishedOutputs::removeAbandoned();
    EXPECT_EQ(QSet<QString>(removed.begin(), removed.end()), (QSet<QString>{hidden, result}));
    EXPECT_FALSE(QFileInfo::exists(hidden));
    EXPECT_FALSE(QFileInfo::exists(result));
    for (const QString& kept : {older, folder, stillWritten})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileState(userHidden), user);
    // The ended run's entry is gone; the living one stays until its run ends.
    EXPECT_EQ(QDir(notes()).entryList({QStringLiteral("*.entry")}, QDir::Files), livingEntries);
    living.clear();
    EXPECT_TRUE(entries(notes()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(stillWritten));
}

TEST_F(LeftoversTest, WholeFileWritesAndMovesLeaveNoNoteBehind)
{
    const QString file = downloads() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(platform::files::writeWholeFile(file, "text", false));
    ASSERT_TRUE(platform::files::moveNoReplace(file, downloads() + QStringLiteral("/moved.txt")));
    EXPECT_TRUE(QDir(notes()).entryList({QStringLiteral("*.entry")}, QDir::Files).isEmpty());
    EXPECT_EQ(entries(downloads()), QStringList{QStringLiteral("moved.txt")});
}

// ---- A real process that holds a temporary folder and a note, then is killed ----

// The child's part: a private temporary folder and a noted hidden file being written, then it waits to be
// killed.
TEST(LeftoversKillScenario, DISABLED_HoldsAFolderAndANote)
{
    const QString dir = ChildScenario::folder();
    ASSERT_FALSE(dir.isEmpty());
    const QString folder = platform::makePrivateTempFolder(QStringLiteral("VantleTools-"));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/compression-pass-0.log"), "pass"));
    UnfinishedOutputs unfinished;
    const QString hidden = dir + QStringLiteral("/Downloads/.Vantle-") + uuidText() + QStringLiteral(".webm");
    unfinished.add(hidden);
    ASSERT_TRUE(writeFile(hidden, "partial"));
    ASSERT_TRUE(ChildScenario::tell(QStringLiteral("ready"), {QFile::encodeName(folder), QFile::encodeName(hidden),
                                                              QFile::encodeName(UnfinishedOutputs::folder())}));
    QThread::sleep(120);
}

TEST(LeftoversKillTest, AKilledProcessLeavesWhatTheNextStartRemovesAndNothingElseGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString downloads = dir.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    ChildScenario child(QStringLiteral("LeftoversKillScenario.DISABLED_HoldsAFolderAndANote"), dir.path());
    const QString temporary = child.temporaryFolder();
    // What the user has there: a hidden file of theirs, a folder with a name like ours.
    const QString userHidden = downloads + QStringLiteral("/.Vantle-notes.txt");
    const QString foreignFolder = temporary + QStringLiteral("/VantleTools-mine");
    ASSERT_TRUE(writeFile(userHidden, "mine"));
    ASSERT_TRUE(QDir().mkpath(foreignFolder));
    const FileState user = fileState(userHidden);

    const QList<QByteArray> told = child.waitForTold(QStringLiteral("ready"));
    ASSERT_EQ(told.size(), 3) << child.output().toStdString();
    const QString folder = QFile::decodeName(told.at(0));
    const QString hidden = QFile::decodeName(told.at(1));
    const QString notes = QFile::decodeName(told.at(2));
    // While it lives, nothing of it goes.
    EXPECT_TRUE(UnfinishedOutputs::removeAbandoned(notes).isEmpty());
    EXPECT_TRUE(platform::removeAbandonedTempFolders(temporary).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(hidden));
    EXPECT_TRUE(QFileInfo::exists(folder));

    child.kill();
    EXPECT_TRUE(QFileInfo::exists(hidden));
    EXPECT_TRUE(QFileInfo::exists(folder));

    // The next start.
    EXPECT_EQ(UnfinishedOutputs::removeAbandoned(notes), QStringList{hidden});
    EXPECT_EQ(platform::removeAbandonedTempFolders(temporary), QStringList{folder});
    EXPECT_FALSE(QFileInfo::exists(hidden));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(notes).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(fileState(userHidden), user);
    EXPECT_TRUE(QFileInfo(foreignFolder).isDir());
    EXPECT_EQ(entries(downloads), QStringList{QFileInfo(userHidden).fileName()});
}
