#include "platform/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Points the temporary location at a folder of the test's own, and sets a umask for the test.
class TempFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_root.path()));
        m_oldUmask = ::umask(0);
    }
    void TearDown() override
    {
        ::umask(m_oldUmask);
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }

    QTemporaryDir m_root;
    QByteArray m_oldTmp;
    mode_t m_oldUmask = 022;
};

} // namespace

TEST_F(TempFoldersTest, FolderIsPrivateAndNamedWithAnUpperCaseUuid)
{
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(077)}) {
        ::umask(mask);
        const QString path = platform::makePrivateTempFolder(QStringLiteral("VantleSession-"));
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(m_root.path()).absolutePath());
        static const QRegularExpression name(
            QStringLiteral("^VantleSession-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
        EXPECT_TRUE(name.match(QFileInfo(path).fileName()).hasMatch());
        EXPECT_TRUE(QFileInfo(path).isDir());
        EXPECT_EQ(modeOf(path), mode_t(0700));
    }
    EXPECT_NE(platform::makePrivateTempFolder(QStringLiteral("A-")),
              platform::makePrivateTempFolder(QStringLiteral("A-")));
}

TEST_F(TempFoldersTest, FolderThatCannotBeCreatedThrows)
{
    EXPECT_THROW(platform::makePrivateTempFolder(QStringLiteral("missing/Vantle-")), std::runtime_error);
}

TEST_F(TempFoldersTest, PrivateFileIsNewAndOwnerOnly)
{
    const QString folder = platform::makePrivateTempFolder(QStringLiteral("VantleTranscript-"));
    const QString file = folder + QStringLiteral("/cookies.txt");
    ASSERT_TRUE(platform::writePrivateFile(file, QByteArray("secret\n")));
    EXPECT_EQ(modeOf(file), mode_t(0600));
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("secret\n"));
    read.close();

    // Never over an existing file, nor through a link planted at the name.
    EXPECT_FALSE(platform::writePrivateFile(file, QByteArray("other")));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("secret\n"));
    read.close();
    const QString link = folder + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/target"), link));
    EXPECT_FALSE(platform::writePrivateFile(link, QByteArray("x")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/target")));

    EXPECT_TRUE(platform::writePrivateFile(folder + QStringLiteral("/empty"), QByteArray()));
    EXPECT_FALSE(platform::writePrivateFile(folder + QStringLiteral("/no/such/dir"), QByteArray("x")));
}

TEST_F(TempFoldersTest, RemoveFolderRemovesEverythingAndIsQuietWhenGone)
{
    const QString folder = platform::makePrivateTempFolder(QStringLiteral("VantlePreviews-"));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("a/b")));
    ASSERT_TRUE(platform::writePrivateFile(folder + QStringLiteral("/a/b/f"), QByteArray("x")));
    // A link to outside data is removed, what it points to is not.
    const QString outside = m_root.filePath(QStringLiteral("keep"));
    ASSERT_TRUE(platform::writePrivateFile(outside, QByteArray("keep")));
    ASSERT_TRUE(QFile::link(m_root.path(), folder + QStringLiteral("/a/up")));

    platform::removeFolder(folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFile::exists(outside));
    platform::removeFolder(folder);
    platform::removeFolder(QString());
}
