#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::SettingsStore;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SettingsStore::useFile(path(QStringLiteral("settings.dat")));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the values through the store into file (as a run would), lets go of it and returns its bytes.
    QByteArray storeBytes(const QString& file, const QVariantMap& values) const
    {
        SettingsStore::useFile(file);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            SettingsStore::shared().setValue(it.key(), it.value());
        SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsStoreTest, TypesSurviveAReopen)
{
    auto& store = SettingsStore::shared();
    EXPECT_EQ(store.filePath(), path(QStringLiteral("settings.dat")));

    const QDateTime utc(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    const QDateTime zoned(QDate(2023, 7, 1), QTime(8, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    const QByteArray bytes("\x00\x01\xff binary\n", 11);
    const QVariantMap values = {
        {QStringLiteral("hasCompletedOnboarding"), true},
        {QStringLiteral("flagFalse"), false},
        {QStringLiteral("youtubeProfileBookmark"), bytes},
        {QStringLiteral("youtubeLastConnected"), utc},
        {QStringLiteral("zonedDate"), zoned},
        {QStringLiteral("list"), QStringList{QStringLiteral("a"), QString(), QStringLiteral("c,d")}},
        {QStringLiteral("count"), 42},
        {QStringLiteral("big"), qint64(1) << 40},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("appearance"), QStringLiteral("dark")},
        {QStringLiteral("numberText"), QStringLiteral("3")},
        {QStringLiteral("downloadRecipes.v1"), QStringLiteral("[{\"a\":1}]")},
        {QStringLiteral("group/key"), QStringLiteral("grouped")},
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), it.value());

    // A copy under a new name is read from the disk, as after a restart.
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("settings.dat")), path(QStringLiteral("restart.dat"))));
    SettingsStore::useFile(path(QStringLiteral("restart.dat")));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant read = store.value(it.key());
        EXPECT_EQ(read.metaType(), it.value().metaType()) << read.typeName();
        EXPECT_EQ(read, it.value());
    }
    EXPECT_EQ(store.value(QStringLiteral("youtubeLastConnected")).toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(store.value(QStringLiteral("zonedDate")).toDateTime().timeZone().id(), QByteArray("Europe/Berlin"));
    EXPECT_FALSE(store.contains(QStringLiteral("missing")));
    EXPECT_EQ(store.value(QStringLiteral("missing"), QStringLiteral("light")), QVariant(QStringLiteral("light")));
}

TEST_F(SettingsStoreTest, ValueChangedPerKeyOnEveryWrite)
{
    auto& store = SettingsStore::shared();
    QStringList changed;
    const auto connection =
        QObject::connect(&store, &SettingsStore::valueChanged, [&](const QString& key) { changed << key; });

    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark")); // equal value: still a write
    store.setValue(QStringLiteral("downloadDirectory"), QStringLiteral("/x"));
    store.remove(QStringLiteral("appearance"));
    EXPECT_EQ(changed, (QStringList{QStringLiteral("appearance"), QStringLiteral("appearance"),
                                    QStringLiteral("downloadDirectory"), QStringLiteral("appearance")}));
    EXPECT_FALSE(store.contains(QStringLiteral("appearance")));

    changed.clear();
    store.clear();
    EXPECT_EQ(changed, QStringList{QStringLiteral("downloadDirectory")});
    EXPECT_FALSE(store.contains(QStringLiteral("downloadDirectory")));
    QObject::disconnect(connection);
}

TEST_F(SettingsStoreTest, UseFileSwitchesTheStoreAndWritesAtOnce)
{
    auto& store = SettingsStore::shared();
    store.setValue(QStringLiteral("key"), 1);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("settings.dat")))); // written without waiting for an event

    SettingsStore::useFile(path(QStringLiteral("sub/other.dat")));
    EXPECT_EQ(store.filePath(), path(QStringLiteral("sub/other.dat")));
    EXPECT_FALSE(store.contains(QStringLiteral("key")));
    store.setValue(QStringLiteral("key"), 2);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("sub/other.dat"))));

    SettingsStore::useFile(path(QStringLiteral("settings.dat")));
    EXPECT_EQ(store.value(QStringLiteral("key")), QVariant(1));
}

TEST_F(SettingsStoreTest, MissingOrEmptyFileIsAFirstStart)
{
    writeFile(path(QStringLiteral("empty.dat")), QByteArray());
    for (const QString& name : {QStringLiteral("missing.dat"), QStringLiteral("empty.dat")}) {
        SCOPED_TRACE(name.toStdString());
        SettingsStore::useFile(path(name));
        auto& store = SettingsStore::shared();
        EXPECT_TRUE(store.unreadableFileKeptAs().isEmpty());
        store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
        EXPECT_TRUE(store.writesToFile());
        EXPECT_EQ(entries(m_dir.path()).filter(QStringLiteral("unreadable")), QStringList());
    }
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    struct Damage {
        const char* name;
        std::function<QByteArray(const QByteArray&)> apply;
    };
    std::vector<Damage> damages = {
        {"first bytes overwritten", [](QByteArray data) { return data.replace(0, 6, QByteArray(6, '\0')); }},
        {"cut in the middle", [](const QByteArray& data) { return data.left(data.size() / 2); }},
        // The map's entry count right after the header: a smaller count would leave the entries behind it
        // unread and lost on the next write.
        {"entry count lowered", [](QByteArray data) { return data.replace(8, 4, QByteArray("\0\0\0\1", 4)); }},
        {"another format", [](const QByteArray&) { return QByteArray("[General]\nappearance=dark\n"); }},
    };
    const QString file = path(QStringLiteral("settings.dat"));
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        const QVariantMap written = {
            {QStringLiteral("downloadDirectory"), QStringLiteral("/home/someone/Videos")},
            {QStringLiteral("downloadRecipes.v1"), QStringLiteral("[{\"name\":\"Small & light\"}]")},
            {QStringLiteral("defaultDownloadRecipe"), QStringLiteral("0b7e5c2a-8d7b-4c2e-9d59-3f0d7b0a1e11")},
            {QStringLiteral("hasCompletedOnboarding"), true},
        };
        const QByteArray damaged = damage.apply(storeBytes(file, written));
        writeFile(file, damaged);

        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        SettingsStore::useFile(file);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        auto& store = SettingsStore::shared();
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            EXPECT_FALSE(store.contains(it.key())) << it.key().toStdString();

        // Kept beside the store under the time it was found, with the damaged bytes as they were.
        const QString keptAs = store.unreadableFileKeptAs();
        const QStringList kept = entries(m_dir.path()).filter(QStringLiteral(".unreadable-"));
        ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
        EXPECT_EQ(keptAs, path(kept.first()));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^settings\\.dat\\.unreadable-(\\d{8}-\\d{6})$")).match(kept.first());
        ASSERT_TRUE(match.hasMatch()) << kept.first().toStdString();
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        EXPECT_TRUE(stamp >= before && stamp <= after) << match.captured(1).toStdString();
        EXPECT_EQ(readFile(keptAs), damaged);
        EXPECT_FALSE(QFile::exists(file));

        // The next write starts a new store and leaves the kept file alone.
        store.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        EXPECT_TRUE(store.writesToFile());
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(readFile(keptAs), damaged);

        SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
        ASSERT_TRUE(QFile::remove(keptAs));
        ASSERT_TRUE(QFile::remove(file));
    }
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptUnderAFreeName)
{
    const QString file = path(QStringLiteral("settings.dat"));
    const QByteArray damaged = storeBytes(file, {{QStringLiteral("appearance"), QStringLiteral("dark")}}).mid(3);
    writeFile(file, damaged);
    // The names of this second and the next few are taken, the plain one and "-2".
    QStringList taken;
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = -1; second <= 5; ++second) {
        const QString stamp = now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (const QString& suffix : {QString(), QStringLiteral("-2")}) {
            taken << QStringLiteral("settings.dat.unreadable-%1%2").arg(stamp, suffix);
            writeFile(path(taken.last()), taken.last().toUtf8());
        }
    }

    SettingsStore::useFile(file);
    const QString keptAs = SettingsStore::shared().unreadableFileKeptAs();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^settings\\.dat\\.unreadable-\\d{8}-\\d{6}-3$"))
                    .match(QFileInfo(keptAs).fileName())
                    .hasMatch())
        << keptAs.toStdString();
    EXPECT_EQ(readFile(keptAs), damaged);
    for (const QString& name : taken)
        EXPECT_EQ(readFile(path(name)), name.toUtf8()) << name.toStdString();
}

TEST_F(SettingsStoreTest, NothingIsWrittenWhenTheUnreadableFileCannotBeSetAside)
{
    struct Obstacle {
        const char* name;
        QString folder;
        QString fileName;
    };
    std::vector<Obstacle> obstacles = {
        // The kept name (27 characters longer) exceeds the file system's limit of 255 bytes per name.
        {"name too long for the kept copy", path(QStringLiteral("long")), QString(240, u'n')},
    };
    if (::geteuid() != 0) // root renames in a read-only folder too
        obstacles.push_back({"read-only folder", path(QStringLiteral("locked")), QStringLiteral("settings.dat")});

    for (const Obstacle& obstacle : obstacles) {
        SCOPED_TRACE(obstacle.name);
        ASSERT_TRUE(QDir().mkpath(obstacle.folder));
        const QString file = QDir(obstacle.folder).filePath(obstacle.fileName);
        const QByteArray damaged =
            "garbage" + storeBytes(file, {{QStringLiteral("appearance"), QStringLiteral("dark")}});
        writeFile(file, damaged);
        const QDateTime modified = QFileInfo(file).lastModified();
        ASSERT_EQ(::chmod(QFile::encodeName(obstacle.folder).constData(), 0555), 0);

        SettingsStore::useFile(file);
        auto& store = SettingsStore::shared();
        EXPECT_EQ(store.unreadableFileKeptAs(), file);
        EXPECT_FALSE(store.writesToFile());
        EXPECT_FALSE(store.contains(QStringLiteral("appearance")));

        // The run goes on with its values in memory, and every change is still announced.
        QStringList changed;
        const auto connection =
            QObject::connect(&store, &SettingsStore::valueChanged, [&](const QString& key) { changed << key; });
        store.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        store.setValue(QStringLiteral("group/a"), 1);
        store.setValue(QStringLiteral("group/b"), 2);
        EXPECT_EQ(store.value(QStringLiteral("hasCompletedOnboarding")), QVariant(true));
        store.remove(QStringLiteral("group"));
        EXPECT_FALSE(store.contains(QStringLiteral("group/a")));
        store.clear();
        store.sync();
        EXPECT_FALSE(store.contains(QStringLiteral("hasCompletedOnboarding")));
        QObject::disconnect(connection);
        EXPECT_EQ(changed, (QStringList{QStringLiteral("hasCompletedOnboarding"), QStringLiteral("group/a"),
                                        QStringLiteral("group/b"), QStringLiteral("group"),
                                        QStringLiteral("hasCompletedOnboarding")}));

        // Not a byte reached the folder: no new store, no temporary or lock file.
        EXPECT_EQ(entries(obstacle.folder), QStringList{obstacle.fileName});
        EXPECT_EQ(readFile(file), damaged);
        EXPECT_EQ(QFileInfo(file).lastModified(), modified);

        // Another file is written as usual.
        SettingsStore::useFile(path(QStringLiteral("other.dat")));
        EXPECT_TRUE(store.unreadableFileKeptAs().isEmpty());
        store.setValue(QStringLiteral("key"), 1);
        EXPECT_TRUE(store.writesToFile());
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("other.dat"))));
        ASSERT_EQ(::chmod(QFile::encodeName(obstacle.folder).constData(), 0755), 0);
    }
}

TEST_F(SettingsStoreTest, WritesFromManyThreads)
{
    auto& store = SettingsStore::shared();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                const QString key = QStringLiteral("t%1/k%2").arg(t).arg(i);
                store.setValue(key, i);
                (void)store.value(key);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("settings.dat")), path(QStringLiteral("copy.dat"))));
    SettingsStore::useFile(path(QStringLiteral("copy.dat")));
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(store.value(QStringLiteral("t%1/k%2").arg(t).arg(i)), QVariant(i));
    }
}
