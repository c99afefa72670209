#include "platform/Files.h"

#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace files = platform::files;
using vantle::test::SmallDisk;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

TEST(WholeFileWriteTest, WritesNewFilesReplacesOnlyWhenAskedAndKeepsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("notes.txt"));

    ASSERT_TRUE(files::writeWholeFile(path, "first", false));
    EXPECT_EQ(readFile(path), "first");

    int number = 0;
    QString error;
    EXPECT_FALSE(files::writeWholeFile(path, "second", false, &error, &number));
    EXPECT_EQ(number, EEXIST);
    EXPECT_EQ(readFile(path), "first");

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(files::writeWholeFile(path, "second", true, &error));
    EXPECT_EQ(readFile(path), "second");
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("notes.txt")});
}

// A write that does not fit, or lands on a read-only disk, fails in plain words naming the folder, leaves an
// existing file byte for byte as it was, and leaves no other file behind.
TEST(WholeFileWriteTest, AFullOrReadOnlyDiskKeepsTheOldBytesAndSaysWhy)
{
    VANTLE_REQUIRE_SMALL_DISK();
    SmallDisk disk(256 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString existing = disk.path() + QStringLiteral("/kept.txt");
    const QByteArray oldBytes(6000, 'k');
    ASSERT_TRUE(files::writeWholeFile(existing, oldBytes, false));
    const QByteArray large(64 * 1024, 'x');

    struct Case {
        const char* name;
        qint64 bytesLeft; // -1: read-only
        bool replace;
        int expectedError;
        const char* expectedWords;
    };
    const Case cases[] = {
        {"new file, 0 bytes free", 0, false, ENOSPC, "The disk is full"},
        {"new file, 8 KiB free", 8192, false, ENOSPC, "The disk is full"},
        {"replacing, 0 bytes free", 0, true, ENOSPC, "The disk is full"},
        {"replacing, 8 KiB free", 8192, true, ENOSPC, "The disk is full"},
        {"new file, read-only", -1, false, EROFS, "read-only"},
        {"replacing, read-only", -1, true, EROFS, "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytesLeft < 0) {
            ASSERT_TRUE(disk.setReadOnly(true));
        } else {
            ASSERT_TRUE(disk.leaveFree(c.bytesLeft));
        }
        const QString target = c.replace ? existing : disk.path() + QStringLiteral("/new.txt");
        QString error;
        int number = 0;
        EXPECT_FALSE(files::writeWholeFile(target, large, c.replace, &error, &number));
        EXPECT_EQ(number, c.expectedError);
        EXPECT_TRUE(error.contains(QLatin1String(c.expectedWords))) << error.toStdString();
        EXPECT_TRUE(error.contains(disk.path())) << error.toStdString();
        EXPECT_EQ(readFile(existing), oldBytes);
        EXPECT_FALSE(QFile::exists(disk.path() + QStringLiteral("/new.txt")));
        ASSERT_TRUE(disk.setReadOnly(false));
        disk.removeFiller();
        EXPECT_EQ(entries(disk.path()), QStringList{QStringLiteral("kept.txt")});
    }
}

TEST(WholeFileWriteTest, FailureTextsNameTheCause)
{
    const QString folder = QStringLiteral("/media/stick");
    EXPECT_TRUE(files::writeFailureText(ENOSPC, folder).startsWith(QLatin1String("The disk is full")));
    EXPECT_TRUE(files::writeFailureText(EDQUOT, folder).startsWith(QLatin1String("The disk is full")));
    EXPECT_TRUE(files::writeFailureText(EROFS, folder).contains(QLatin1String("read-only")));
    EXPECT_TRUE(files::writeFailureText(EACCES, folder).contains(QLatin1String("may not write")));
    for (int number : {ENOSPC, EROFS, EACCES, EIO})
        EXPECT_TRUE(files::writeFailureText(number, folder).contains(folder));
}

// Names near the file system's 255-byte limit (a long video title) are written and moved whole: the hidden
// file that comes first must not need a longer name.
TEST(WholeFileWriteTest, NamesNearTheLengthLimitAreWrittenAndMovedAcrossDisks)
{
    VANTLE_REQUIRE_SMALL_DISK();
    SmallDisk disk(1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QString(246, QLatin1Char('t')) + QStringLiteral(".mp4"); // 250 bytes
    const QString source = dir.filePath(name);
    QString error;
    ASSERT_TRUE(files::writeWholeFile(source, "video", false, &error)) << error.toStdString();
    ASSERT_TRUE(files::writeWholeFile(source, "video!", true, &error)) << error.toStdString();
    const QString moved = disk.path() + QLatin1Char('/') + name;
    ASSERT_TRUE(files::moveNoReplace(source, moved, &error)) << error.toStdString();
    EXPECT_EQ(readFile(moved), "video!");
    EXPECT_EQ(entries(disk.path()), QStringList{name});
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}
