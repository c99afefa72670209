#include "platform/SettingsStore.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SettingsStore::useFile(path(QStringLiteral("settings.dat")));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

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

TEST_F(SettingsStoreTest, UnreadableFileIsAnEmptyStore)
{
    {
        QFile file(path(QStringLiteral("garbage.dat")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nappearance=dark\n");
    }
    SettingsStore::useFile(path(QStringLiteral("garbage.dat")));
    auto& store = SettingsStore::shared();
    EXPECT_FALSE(store.contains(QStringLiteral("appearance")));
    EXPECT_EQ(store.value(QStringLiteral("appearance"), QStringLiteral("light")), QVariant(QStringLiteral("light")));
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
