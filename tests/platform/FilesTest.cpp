/*
 * Checks the file operations on real temporary folders: moving without replacing, cloning, and
 * moving to the Trash. FilesTest supplies the folder and resets the injected clone function after
 * each test; TrashTest adds a private home, data home and working folder, because the Trash
 * location is derived from process-wide state. Failing calls are checked from both sides: the
 * error is reported, and the source, any existing destination and the surrounding folder are as
 * they were. Tests that need a second file system use /dev/shm and skip themselves where the
 * machine does not offer it in a usable form.
 */
#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace files = platform::files;

namespace {

// Replaces what the file held, since WriteOnly alone truncates. A failed ASSERT leaves this helper
// but not the test that called it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

// A file that cannot be opened reads as empty, so comparing with non-empty content also proves
// that the file exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Includes hidden and system entries, so leftovers with a leading dot are seen. QDir sorts by name
// by default, which lets the tests compare whole lists.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// path() and m_dir are public because the data home builders in a Trash test reach them through a
// FilesTest reference, from lambdas outside the class.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The injected clone function is global to the process and may capture a test's locals by
    // reference, so it must not survive the test. An empty function brings back the real clone.
    void TearDown() override { files::setCloneFunctionForTesting({}); }

public:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(FilesTest, MoveNoReplaceMovesToAFreeName)
{
    writeFile(path(QStringLiteral("a.part")), "data");
    QString error;
    EXPECT_TRUE(files::moveNoReplace(path(QStringLiteral("a.part")), path(QStringLiteral("a.mp4")), &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("a.part"))));
    EXPECT_EQ(readFile(path(QStringLiteral("a.mp4"))), QByteArray("data"));

    // Folders move as well.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("folder/inner")));
    EXPECT_TRUE(files::moveNoReplace(path(QStringLiteral("folder")), path(QStringLiteral("moved")), &error));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("moved/inner"))).isDir());
}

TEST_F(FilesTest, MoveNoReplaceNeverReplacesAndLeavesBoth)
{
    writeFile(path(QStringLiteral("new")), "new");
    writeFile(path(QStringLiteral("existing")), "existing");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("emptyFolder")));

    // A file and an empty folder both count as a taken name. The error string is new in each pass,
    // so its check cannot be met by the message of the pass before.
    for (const QString& destination : {QStringLiteral("existing"), QStringLiteral("emptyFolder")}) {
        SCOPED_TRACE(destination.toStdString());
        QString error;
        EXPECT_FALSE(files::moveNoReplace(path(QStringLiteral("new")), path(destination), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readFile(path(QStringLiteral("new"))), QByteArray("new"));
    }
    EXPECT_EQ(readFile(path(QStringLiteral("existing"))), QByteArray("existing"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("emptyFolder"))).isDir());

    QString error;
    // A missing source fails with the system's own message and not with one about the destination.
    EXPECT_FALSE(files::moveNoReplace(path(QStringLiteral("absent")), path(QStringLiteral("x")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("No such file"))) << error.toStdString();
    EXPECT_FALSE(files::moveNoReplace(path(QStringLiteral("new")), path(QStringLiteral("existing")))); // no error out
}

TEST_F(FilesTest, MoveNoReplaceAcrossFileSystems)
{
    // /dev/shm is a tmpfs of its own on most machines; the move then copies and never replaces either.
    QTemporaryDir other(QStringLiteral("/dev/shm/vantle-files-test-XXXXXX"));
    struct stat a;
    struct stat b;
    // Differing device numbers prove that the two folders are on separate file systems, where a
    // plain rename cannot work. With equal numbers the test would only repeat the ordinary move,
    // so it is skipped.
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(m_dir.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to move across";

    const QString source = other.filePath(QStringLiteral("video.mp4"));
    writeFile(source, QByteArray(300000, 'v'));
    // Narrower than the mode a new file usually gets, so the check of the moved file's mode shows
    // that it was carried over and not left to the default.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner);
    writeFile(path(QStringLiteral("taken.mp4")), "taken");

    QString error;
    // The refusal has to hold for a copy as well: the existing file keeps its content and the
    // source stays.
    EXPECT_FALSE(files::moveNoReplace(source, path(QStringLiteral("taken.mp4")), &error));
    EXPECT_EQ(readFile(path(QStringLiteral("taken.mp4"))), QByteArray("taken"));
    EXPECT_TRUE(QFile::exists(source));
    EXPECT_EQ(entries(m_dir.path()), QStringList{QStringLiteral("taken.mp4")}); // no leftover copy

    EXPECT_TRUE(files::moveNoReplace(source, path(QStringLiteral("video.mp4")), &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(readFile(path(QStringLiteral("video.mp4"))), QByteArray(300000, 'v'));
    struct stat moved;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("video.mp4"))).constData(), &moved), 0);
    // The mask drops the file type bits from st_mode: 0100600 & 07777 is 0600, the owner's read
    // and write set on the source.
    EXPECT_EQ(moved.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(entries(m_dir.path()), (QStringList{QStringLiteral("taken.mp4"), QStringLiteral("video.mp4")}));
}

TEST_F(FilesTest, CloneIsReportedAndLeavesNothingWhenUnsupported)
{
    writeFile(path(QStringLiteral("source")), "content");
    QString error;
    // Whether this works depends on the file system under the temporary folder, so either outcome
    // is accepted as long as its result is consistent.
    const bool cloned = files::cloneFile(path(QStringLiteral("source")), path(QStringLiteral("clone")), &error);
    if (cloned) {
        // A file system with reflinks (btrfs, xfs).
        EXPECT_EQ(readFile(path(QStringLiteral("clone"))), QByteArray("content"));
    } else {
        // ext4 and tmpfs have none: the failure is reported and no empty file remains.
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("clone"))));
    }
    EXPECT_EQ(readFile(path(QStringLiteral("source"))), QByteArray("content"));
}

TEST_F(FilesTest, CloneNeverTouchesAnExistingDestination)
{
    writeFile(path(QStringLiteral("source")), "content");
    writeFile(path(QStringLiteral("existing")), "existing");
    QString error;
    EXPECT_FALSE(files::cloneFile(path(QStringLiteral("source")), path(QStringLiteral("existing")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("File exists"))) << error.toStdString();
    EXPECT_EQ(readFile(path(QStringLiteral("existing"))), QByteArray("existing"));

    // With no source to read, the destination must not be left behind as an empty file.
    EXPECT_FALSE(files::cloneFile(path(QStringLiteral("absent")), path(QStringLiteral("dest")), &error));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dest"))));
}

TEST_F(FilesTest, InjectedCloneSucceedsOrFailsCleanly)
{
    writeFile(path(QStringLiteral("source")), "content");
    int calls = 0;
    // Stands in for the real clone, so success can be tested on a file system without reflinks.
    // calls counts how often cloneFile() gets as far as cloning.
    files::setCloneFunctionForTesting([&](const QString& source, const QString& destination, QString*) {
        ++calls;
        return QFile::copy(source, destination);
    });
    QString error;
    EXPECT_TRUE(files::cloneFile(path(QStringLiteral("source")), path(QStringLiteral("clone")), &error));
    EXPECT_EQ(readFile(path(QStringLiteral("clone"))), QByteArray("content"));
    // The existing destination is refused before the injected call.
    EXPECT_FALSE(files::cloneFile(path(QStringLiteral("source")), path(QStringLiteral("clone")), &error));
    // Two calls to cloneFile(), one to the injected function: the second stopped at the existing
    // destination.
    EXPECT_EQ(calls, 1);

    // A failing clone that left a half file behind: the half file goes, the message comes through.
    files::setCloneFunctionForTesting([](const QString&, const QString& destination, QString* message) {
        writeFile(destination, "half");
        *message = QStringLiteral("clone failed on purpose");
        return false;
    });
    EXPECT_FALSE(files::cloneFile(path(QStringLiteral("source")), path(QStringLiteral("clone2")), &error));
    EXPECT_EQ(error, QStringLiteral("clone failed on purpose"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("clone2"))));

    files::setCloneFunctionForTesting({});
    const bool real = files::cloneFile(path(QStringLiteral("source")), path(QStringLiteral("clone3")), &error);
    // With the real clone back, the result again depends on the file system, but success and the
    // existence of the destination must agree.
    EXPECT_EQ(real, QFileInfo::exists(path(QStringLiteral("clone3"))));
}

namespace {

// The top folder of the file system that holds path: its highest ancestor on the same device.
QString fileSystemTop(const QString& path)
{
    struct stat item;
    // An empty result means that path itself could not be examined.
    if (::stat(QFile::encodeName(path).constData(), &item) != 0)
        return {};
    QString top = QFileInfo(path).absoluteFilePath();
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        struct stat info;
        // Stops at the root, where a folder is its own parent, at a parent that cannot be
        // examined, or where the device changes. If /dev/shm is a mount of its own, /dev has
        // another device and the result is /dev/shm; if it is a plain folder of /dev, the climb
        // goes on and ends at /dev.
        if (parent == top || ::stat(QFile::encodeName(parent).constData(), &info) != 0 || info.st_dev != item.st_dev)
            return top;
        top = parent;
    }
}

} // namespace

// Puts HOME and XDG_DATA_HOME in the test's own folder, so the home, the data home and the test's files share
// one file system whatever the machine mounts where (/tmp is often a tmpfs of its own), and runs the test
// from an empty working folder, so a Trash that lands relative to the working folder shows.
class TrashTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The old values are read before this method's own assertions, because googletest calls
        // TearDown() even when SetUp() has failed.
        m_oldHome = qgetenv("HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_oldWorking = QDir::currentPath();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("home")));
        qputenv("HOME", QFile::encodeName(path(QStringLiteral("home"))));
        useDataHome(path(QStringLiteral("home/.local/share")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("working")));
        ASSERT_TRUE(QDir::setCurrent(path(QStringLiteral("working"))));
    }
    void TearDown() override
    {
        // The working folder lies inside m_dir, so the process leaves it before the temporary
        // folder is deleted.
        QDir::setCurrent(m_oldWorking);
        restore("HOME", m_oldHome);
        restore("XDG_DATA_HOME", m_oldData);
        FilesTest::TearDown();
    }
    // A null value stands for a variable that was not set, which is removed again instead of being
    // left behind empty.
    static void restore(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Sets the variable without creating the folder, so a test can name one that is missing or
    // unusable. TearDown() undoes it.
    void useDataHome(const QString& folder) { qputenv("XDG_DATA_HOME", QFile::encodeName(folder)); }
    QStringList workingEntries() const { return entries(path(QStringLiteral("working"))); }

    QByteArray m_oldHome;
    QByteArray m_oldData;
    QString m_oldWorking;
};

TEST_F(TrashTest, MovesIntoTheHomeTrashAndCreatesItsFoldersPrivate)
{
    // A fresh account: no data folder at all yet.
    const QString dataHome = path(QStringLiteral("fresh/.local/share"));
    useDataHome(dataHome);
    writeFile(path(QStringLiteral("old.mp4")), "old");

    QString error;
    ASSERT_TRUE(files::moveToTrash(path(QStringLiteral("old.mp4")), &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("old.mp4"))));
    EXPECT_EQ(readFile(dataHome + QStringLiteral("/Trash/files/old.mp4")), QByteArray("old"));
    const QByteArray info = readFile(dataHome + QStringLiteral("/Trash/info/old.mp4.trashinfo"));
    EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=")) << info.toStdString();
    // The home Trash records the absolute path, percent-encoded except for its slashes.
    EXPECT_TRUE(info.contains("Path=" + QUrl::toPercentEncoding(path(QStringLiteral("old.mp4")), "/") + "\n"));
    EXPECT_TRUE(info.contains("\nDeletionDate=")) << info.toStdString();
    // Qt keeps permissions as hex digits, with group and others in the last two. Mode 0700 reads
    // as 0x7700 and gives 0 under the mask 0x0077; 0755 would read as 0x7755 and leave 0x0055.
    for (const QString& folder :
         {QStringLiteral("/Trash"), QStringLiteral("/Trash/files"), QStringLiteral("/Trash/info")})
        EXPECT_EQ(QFileInfo(dataHome + folder).permissions() & 0x0077, 0) << folder.toStdString();

    // A second file of the same name keeps the first one and gets a name of its own.
    writeFile(path(QStringLiteral("old.mp4")), "second");
    ASSERT_TRUE(files::moveToTrash(path(QStringLiteral("old.mp4")), &error)) << error.toStdString();
    EXPECT_EQ(readFile(dataHome + QStringLiteral("/Trash/files/old.mp4")), QByteArray("old"));
    // The number goes before the suffix, old.mp4 becoming old.2.mp4, and the info file takes the
    // same new name so that the two stay paired.
    EXPECT_EQ(readFile(dataHome + QStringLiteral("/Trash/files/old.2.mp4")), QByteArray("second"));
    EXPECT_TRUE(QFile::exists(dataHome + QStringLiteral("/Trash/info/old.2.mp4.trashinfo")));

    EXPECT_TRUE(workingEntries().isEmpty()) << workingEntries().join(u' ').toStdString();
    EXPECT_FALSE(files::moveToTrash(path(QStringLiteral("absent.mp4")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(TrashTest, AnUnusableDataHomeLeavesTheFileWhereItWas)
{
    struct Case {
        const char* name;
        bool needsModes; // file modes do not stop the superuser
        // Builds the unusable folder when its case runs and returns its path. The test comes in as
        // a parameter because the lambdas capture nothing.
        std::function<QString(FilesTest&)> makeDataHome;
    };
    const QList<Case> cases = {
        {"data home is a file", false,
         [](FilesTest& test) {
             // No Trash folder can be created beneath a plain file, and this holds for root too.
             const QString file = test.m_dir.filePath(QStringLiteral("plain-file"));
             writeFile(file, "x");
             return file;
         }},
        {"read-only data home", true,
         [](FilesTest& test) {
             const QString folder = test.m_dir.filePath(QStringLiteral("readonly"));
             QDir().mkpath(folder);
             ::chmod(QFile::encodeName(folder).constData(), 0500);
             return folder;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsModes && ::geteuid() == 0)
            continue;
        // HOME still names a writable folder, so the failure below also shows that the Trash does
        // not quietly move to a default place under it.
        useDataHome(c.makeDataHome(*this));
        writeFile(path(QStringLiteral("keep.mp4")), "keep");
        QString error;
        EXPECT_FALSE(files::moveToTrash(path(QStringLiteral("keep.mp4")), &error));
        EXPECT_EQ(readFile(path(QStringLiteral("keep.mp4"))), QByteArray("keep"));
        EXPECT_TRUE(error.contains(QStringLiteral("Trash"))) << error.toStdString();
        EXPECT_TRUE(workingEntries().isEmpty()) << workingEntries().join(u' ').toStdString();
    }
    ::chmod(QFile::encodeName(path(QStringLiteral("readonly"))).constData(), 0700);
}

TEST_F(TrashTest, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash)
{
    // /dev/shm lies on another file system than the test's folder on most machines: a tmpfs of its own, or a
    // folder of /dev's. Its file goes to the Trash at the top of that file system, whether the home Trash
    // can be used or not.
    struct stat shm, own;
    // The shared memory folder must exist and have another device number than the test's folder;
    // otherwise its files would belong in the home Trash.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(QFile::encodeName(m_dir.path()).constData(), &own) != 0 ||
        shm.st_dev == own.st_dev)
        GTEST_SKIP() << "/dev/shm is on the test folder's file system";
    const QString top = fileSystemTop(QStringLiteral("/dev/shm"));
    if (top == QStringLiteral("/") || ::access(QFile::encodeName(top).constData(), W_OK) != 0 ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no Trash can be made at " << top.toStdString() << ", the top of /dev/shm's file system";
    // $top/.Trash/$uid when the administrator made a shared .Trash (a sticky folder), else $top/.Trash-$uid.
    const QString uid = QString::number(::getuid());
    struct stat shared;
    // lstat() does not follow links, so a symbolic link named .Trash is not taken for the shared
    // folder. The sticky bit is required as well.
    const bool hasShared = ::lstat(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(), &shared) == 0 &&
                           S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX);
    // For user 1000 and a top of /dev/shm this gives /dev/shm/.Trash/1000 with a shared folder,
    // and /dev/shm/.Trash-1000 without one.
    const QString trash = hasShared ? top + QStringLiteral("/.Trash/") + uid : top + QStringLiteral("/.Trash-") + uid;

    const struct {
        const char* name;
        QString dataHome;
    } cases[] = {
        {"usable data home", path(QStringLiteral("home/.local/share"))},
        {"data home is a file", path(QStringLiteral("plain-file"))},
    };
    writeFile(path(QStringLiteral("plain-file")), "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useDataHome(c.dataHome);
        QTemporaryDir other(QStringLiteral("/dev/shm/vantle-trash-XXXXXX"));
        ASSERT_TRUE(other.isValid());
        // Takes over the random part of the temporary folder's name. This Trash lies outside the
        // test's own folder and may hold other items, and a clash would add a number to the name
        // looked up below.
        const QString name = QFileInfo(other.path()).fileName() + QStringLiteral(".mp4");
        const QString file = other.path() + QLatin1Char('/') + name;
        writeFile(file, "elsewhere");

        QString error;
        const bool moved = files::moveToTrash(file, &error);
        // Content and info are read into memory and the trashed files removed before the first
        // assertion, since a failed ASSERT would return and leave them in a Trash outside the
        // temporary folders.
        const QByteArray kept = readFile(trash + QStringLiteral("/files/") + name);
        const QByteArray info = readFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        QFile::remove(trash + QStringLiteral("/files/") + name);
        QFile::remove(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        // rmdir() removes a folder only when it is empty, so a Trash holding other items stays.
        // The inner folders go first, as trash cannot be empty before them.
        QDir().rmdir(trash + QStringLiteral("/files"));
        QDir().rmdir(trash + QStringLiteral("/info"));
        QDir().rmdir(trash);

        ASSERT_TRUE(moved) << error.toStdString();
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_EQ(kept, QByteArray("elsewhere"));
        // The top-folder Trash records the path relative to its file system's top.
        const QString relative = QDir(top).relativeFilePath(file);
        // With a top of /dev/shm, a file /dev/shm/d/d.mp4 is recorded as d/d.mp4; with a top of
        // /dev it would be shm/d/d.mp4.
        EXPECT_TRUE(info.contains("\nPath=" + QUrl::toPercentEncoding(relative, "/") + "\n")) << info.toStdString();
        // Matters most in the first case, where the home Trash is usable and must still not
        // receive the file.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("home/.local/share/Trash/files/")) + name));
        EXPECT_TRUE(workingEntries().isEmpty()) << workingEntries().join(u' ').toStdString();
    }
}
