/*
 * Checks the settings store against real files: values and types survive a reopen, changes are
 * announced, unreadable files are set aside and failed writes lose nothing. The store is one
 * shared object that tests move between files with useFile(); going to another path and back makes
 * it answer from the disk and not from memory. The fixture points it at settings.dat in a new
 * temporary folder. storeBytes() prepares a file and leaves the store on elsewhere.dat, so a test
 * has to call useFile() again to open what it prepared. A QSettings format with the same layout
 * plays the part of another run.
 */
#include "platform/SettingsStore.h"

#include "FileState.h"
#include "SmallDisk.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using platform::SettingsStore;
using vantle::test::FileState;
using vantle::test::fileState;
using vantle::test::SmallDisk;

namespace {

// The ASSERT macros leave only this helper, so after a failure the calling test still goes on.
// WriteOnly truncates, so existing content is replaced whole and not overwritten in part.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(data), data.size());
}

// A file that cannot be opened reads as empty, just like a file of no bytes. Compare with data
// that is not empty if the difference matters.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden and system entries are included so that a leftover temporary or lock file cannot go
// unnoticed; the order by name lets callers compare the list directly.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a user's store holds: three recipes, a default one, a folder and a bookmark (about 13 KiB in all).
QVariantMap userValues()
{
    // Held as a QByteArray and not as text, so the tests that compare types also cover JSON kept
    // as bytes.
    const QByteArray recipes = "[{\"id\":\"0B7E5C2A-8D7B-4C2E-9D59-3F0D7B0A1E11\",\"name\":\"Small & "
                               "light\",\"folderPath\":\"/home/someone/Videos\"},"
                               "{\"id\":\"1B7E5C2A-8D7B-4C2E-9D59-3F0D7B0A1E11\",\"name\":\"Podcasts\",\"folderPath\":"
                               "\"/home/someone/Music\"},"
                               "{\"id\":\"2B7E5C2A-8D7B-4C2E-9D59-3F0D7B0A1E11\",\"name\":\"Lectures\",\"folderPath\":"
                               "\"/home/someone/Lectures\"}]";
    // The default recipe is the id of the second entry above. The 12000 bytes of bookmark make the
    // file larger than the 4096 bytes left free in one of the full disk cases, so a new copy
    // cannot fit there.
    return {
        {QStringLiteral("downloadRecipes.v1"), recipes},
        {QStringLiteral("defaultDownloadRecipe"), QStringLiteral("1B7E5C2A-8D7B-4C2E-9D59-3F0D7B0A1E11")},
        {QStringLiteral("downloadDirectory"), QStringLiteral("/home/someone/Videos")},
        {QStringLiteral("hasCompletedOnboarding"), true},
        {QStringLiteral("youtubeProfileBookmark"), QByteArray(12000, 'b')},
    };
}

// Gives each test a temporary folder of its own. The shared store outlives the fixture, so
// whatever a test connects to it has to be disconnected before the test's locals go away.
class SettingsStoreTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with the store
    // still on another path.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        SettingsStore::useFile(path(QStringLiteral("settings.dat")));
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the values through the store into file (as a run would), lets go of it and returns its bytes.
    QByteArray storeBytes(const QString& file, const QVariantMap& values) const
    {
        // Values already in the file stay in it, since the loop only sets keys. Callers that need
        // exactly these values must start from a file that does not exist.
        SettingsStore::useFile(file);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            SettingsStore::shared().setValue(it.key(), it.value());
        // Once the store is on another file, the caller can damage or replace this one by hand,
        // and the next useFile() on it loads the new bytes.
        SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }

    // Deletes the folder with its content at the end of the test, which needs write permission on
    // the folders inside.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsStoreTest, TypesSurviveAReopen)
{
    auto& store = SettingsStore::shared();
    EXPECT_EQ(store.filePath(), path(QStringLiteral("settings.dat")));

    // A leap day with milliseconds, two seconds before midnight: dropping the fraction or shifting
    // the zone would change the value, and a shift could change even the date.
    const QDateTime utc(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC);
    // Summer time applies on this day, so 08:00 in Berlin is 06:00 UTC. A store that kept only the
    // instant would lose the zone, which is checked by its id below.
    const QDateTime zoned(QDate(2023, 7, 1), QTime(8, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    // The length is needed because the first byte is zero and would otherwise end the data. The
    // space after \xff matters too: without it the "b" of "binary" would be read as another hex
    // digit.
    const QByteArray bytes("\x00\x01\xff binary\n", 11);
    // The mix holds types that a text format would blur: false, the number 42, the text "3", a
    // list with an empty entry and one containing a comma, and 1 << 40, which does not fit in 32
    // bits.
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
    // The reference taken at the top stays good: useFile() changes which file the same object
    // works on.
    SettingsStore::useFile(path(QStringLiteral("restart.dat")));
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant read = store.value(it.key());
        // The type is compared apart from the value, because QVariant treats an int and a qint64
        // of the same number as equal.
        EXPECT_EQ(read.metaType(), it.value().metaType()) << read.typeName();
        EXPECT_EQ(read, it.value());
    }
    // QDateTime equality looks at the instant alone, so the loop above would accept the same
    // moment in another zone. These two checks cover the UTC mark and the zone's id.
    EXPECT_EQ(store.value(QStringLiteral("youtubeLastConnected")).toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(store.value(QStringLiteral("zonedDate")).toDateTime().timeZone().id(), QByteArray("Europe/Berlin"));
    EXPECT_FALSE(store.contains(QStringLiteral("missing")));
    EXPECT_EQ(store.value(QStringLiteral("missing"), QStringLiteral("light")), QVariant(QStringLiteral("light")));
}

TEST_F(SettingsStoreTest, ValueChangedPerKeyOnEveryWrite)
{
    auto& store = SettingsStore::shared();
    QStringList changed;
    // The lambda refers to a local list while the store lives on after the test, so the connection
    // is kept and cut at the end.
    const auto connection =
        QObject::connect(&store, &SettingsStore::valueChanged, [&](const QString& key) { changed << key; });

    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark")); // equal value: still a write
    store.setValue(QStringLiteral("downloadDirectory"), QStringLiteral("/x"));
    store.remove(QStringLiteral("appearance"));
    // The signal follows calls in their order, with remove() announcing its key just as setValue()
    // does.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("appearance"), QStringLiteral("appearance"),
                                    QStringLiteral("downloadDirectory"), QStringLiteral("appearance")}));
    EXPECT_FALSE(store.contains(QStringLiteral("appearance")));

    changed.clear();
    // "appearance" was removed before, so clear() has one key left to announce.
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

    // Nothing in the test creates "sub", so the store has to make the folder itself by the time
    // the write below is done.
    SettingsStore::useFile(path(QStringLiteral("sub/other.dat")));
    EXPECT_EQ(store.filePath(), path(QStringLiteral("sub/other.dat")));
    EXPECT_FALSE(store.contains(QStringLiteral("key")));
    store.setValue(QStringLiteral("key"), 2);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("sub/other.dat"))));

    // The same key was set to 2 in the other file; reading 1 here shows that the two files do not
    // mix.
    SettingsStore::useFile(path(QStringLiteral("settings.dat")));
    EXPECT_EQ(store.value(QStringLiteral("key")), QVariant(1));
}

TEST_F(SettingsStoreTest, MissingOrEmptyFileIsAFirstStart)
{
    writeFile(path(QStringLiteral("empty.dat")), QByteArray());
    // No file and a file of zero bytes count alike as a new start: nothing is set aside and
    // writing works. Only a file with content that cannot be read is treated as damaged.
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
    // One way to spoil a store: apply gets the bytes of a good file and returns those to put in
    // its place, and name labels the round in a failure message.
    struct Damage {
        const char* name;
        std::function<QByteArray(const QByteArray&)> apply;
    };
    // The file begins with a magic number and a version of 4 bytes each, as in earlier::write().
    // Six zero bytes wipe the first and half of the second. The entry count follows at offset 8,
    // high byte first: the four entries written below become a claimed 1, so three would be left
    // over.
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
        // storeBytes() has already moved the store away from the file, so the damaged bytes
        // written next are not overwritten by it.
        const QByteArray damaged = damage.apply(storeBytes(file, written));
        writeFile(file, damaged);

        // The stamp holds whole seconds, so it can lie before the moment it was taken: a file
        // found at 12:00:05.9 is stamped 12:00:05, which is earlier than 12:00:05.8. The second of
        // margin on each side allows for that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        SettingsStore::useFile(file);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);
        auto& store = SettingsStore::shared();
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            EXPECT_FALSE(store.contains(it.key())) << it.key().toStdString();

        // Kept beside the store under the time it was found, with the damaged bytes as they were.
        const QString keptAs = store.unreadableFileKeptAs();
        const QStringList kept = entries(m_dir.path()).filter(QStringLiteral(".unreadable-"));
        // Exactly one, because each round deletes its kept file at the end.
        ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
        EXPECT_EQ(keptAs, path(kept.first()));
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^settings\\.dat\\.unreadable-(\\d{8}-\\d{6})$")).match(kept.first());
        ASSERT_TRUE(match.hasMatch()) << kept.first().toStdString();
        // Parsed without a zone, the stamp is taken as local time, which fits the comparison with
        // currentDateTime().
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
        EXPECT_TRUE(stamp >= before && stamp <= after) << match.captured(1).toStdString();
        EXPECT_EQ(readFile(keptAs), damaged);
        // The file was moved and not copied, so its old path is free for a new store.
        EXPECT_FALSE(QFile::exists(file));

        // The next write starts a new store and leaves the kept file alone.
        store.setValue(QStringLiteral("hasCompletedOnboarding"), true);
        EXPECT_TRUE(store.writesToFile());
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(readFile(keptAs), damaged);

        // Leave the file first, then delete both, so the next kind of damage starts with no old
        // values and no kept file to count.
        SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
        ASSERT_TRUE(QFile::remove(keptAs));
        ASSERT_TRUE(QFile::remove(file));
    }
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptUnderAFreeName)
{
    const QString file = path(QStringLiteral("settings.dat"));
    // Dropping the first three bytes shifts the header, so the magic number no longer matches.
    const QByteArray damaged = storeBytes(file, {{QStringLiteral("appearance"), QStringLiteral("dark")}}).mid(3);
    writeFile(file, damaged);
    // The names of this second and the next few are taken, the plain one and "-2".
    QStringList taken;
    // The clock may tick between this line and useFile(). Taking the stamps from one second before
    // to five seconds after, seven in all, blocks the names for a slow run too: 7 stamps with 2
    // names each make 14 files.
    const QDateTime now = QDateTime::currentDateTime();
    for (int second = -1; second <= 5; ++second) {
        const QString stamp = now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // The empty suffix gives the plain name. Each file holds its own name as content, so the
        // loop at the end can tell if one was replaced.
        for (const QString& suffix : {QString(), QStringLiteral("-2")}) {
            taken << QStringLiteral("settings.dat.unreadable-%1%2").arg(stamp, suffix);
            writeFile(path(taken.last()), taken.last().toUtf8());
        }
    }

    SettingsStore::useFile(file);
    const QString keptAs = SettingsStore::shared().unreadableFileKeptAs();
    // With the plain name and "-2" taken for the stamp, the next free number is 3.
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
    // A place where the damaged file can be read but not renamed, for one of two different
    // reasons.
    struct Obstacle {
        const char* name;
        QString folder;
        QString fileName;
    };
    // ".unreadable-" has 12 characters and the stamp 15, which makes the 27. The name of 240 is
    // allowed as it is, but 240 + 27 = 267 is over the limit.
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
        // The seven bytes put in front move the header out of place, so the file no longer reads
        // as a store.
        const QByteArray damaged =
            "garbage" + storeBytes(file, {{QStringLiteral("appearance"), QStringLiteral("dark")}});
        writeFile(file, damaged);
        const QDateTime modified = QFileInfo(file).lastModified();
        // Permissions are taken away only after the file is in place, since storeBytes() and
        // writeFile() need to write here. Reading and entering the folder stay allowed, so the
        // store can still open the file.
        ASSERT_EQ(::chmod(QFile::encodeName(obstacle.folder).constData(), 0555), 0);

        SettingsStore::useFile(file);
        auto& store = SettingsStore::shared();
        // The file's own path as the answer means that it stayed where it was. Together with
        // writesToFile() being false, this tells the case apart from a file that was moved aside.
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
        // Removing a group takes "group/a" and "group/b" with it but is announced once, under the
        // name passed in.
        store.remove(QStringLiteral("group"));
        EXPECT_FALSE(store.contains(QStringLiteral("group/a")));
        // Only "hasCompletedOnboarding" is left by now, so it is the one key that clear()
        // announces. The sync() after it must not write either.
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
        // The unchanged time also rules out a rewrite with the same bytes, which the content check
        // alone would miss.
        EXPECT_EQ(QFileInfo(file).lastModified(), modified);

        // Another file is written as usual.
        SettingsStore::useFile(path(QStringLiteral("other.dat")));
        EXPECT_TRUE(store.unreadableFileKeptAs().isEmpty());
        store.setValue(QStringLiteral("key"), 1);
        EXPECT_TRUE(store.writesToFile());
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("other.dat"))));
        // Write permission has to come back, or the temporary folder could not delete the file
        // inside at the end of the test.
        ASSERT_EQ(::chmod(QFile::encodeName(obstacle.folder).constData(), 0755), 0);
    }
}

TEST_F(SettingsStoreTest, WritesFromManyThreads)
{
    // Four threads write 25 keys each under a prefix of their own, 100 in all. No key is shared,
    // so the expected values do not depend on which thread goes first.
    auto& store = SettingsStore::shared();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // thread runs.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                const QString key = QStringLiteral("t%1/k%2").arg(t).arg(i);
                store.setValue(key, i);
                (void)store.value(key);
            }
        });
    }
    // All threads must have finished before the file is copied, otherwise the copy could lack late
    // keys.
    for (auto& thread : threads)
        thread.join();
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("settings.dat")), path(QStringLiteral("copy.dat"))));
    // Reading from the copy takes the values from the disk, so a write lost on the way to the file
    // would show even if memory had it.
    SettingsStore::useFile(path(QStringLiteral("copy.dat")));
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(store.value(QStringLiteral("t%1/k%2").arg(t).arg(i)), QVariant(i));
    }
}

// A file written by the store's earlier versions (through QSettings with this format) reads back whole, and
// what the store writes now reads back there too.
namespace earlier {

// Both numbers have to equal those in the store's own header, since files go from this format to
// the store and back.
constexpr quint32 kMagic = 0x564E5453;
constexpr quint32 kVersion = 1;

// Checks magic and version before touching the values, so a foreign file is refused without
// parsing its content. The stream status is looked at last because QDataStream reports a file that
// is cut short there and not by an exception.
bool read(QIODevice& device, QSettings::SettingsMap& map)
{
    QDataStream stream(&device);
    // Fixes how variants and dates are laid out in bytes. Without it the layout would follow the
    // default of the Qt version in use, and reader and writer could drift apart.
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    stream >> magic >> version;
    if (magic != kMagic || version != kVersion)
        return false;
    QVariantMap values;
    stream >> values;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        map.insert(it.key(), it.value());
    return stream.status() == QDataStream::Ok;
}

// Mirrors read(): magic, version, then the whole map as one value. Any change in order or stream
// version has to be made in both.
bool write(QIODevice& device, const QSettings::SettingsMap& map)
{
    QDataStream stream(&device);
    stream.setVersion(QDataStream::Qt_6_4);
    stream << kMagic << kVersion;
    QVariantMap values;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        values.insert(it.key(), it.value());
    stream << values;
    return stream.status() == QDataStream::Ok;
}

// Each registerFormat() call adds a format and Qt accepts a limited number, so the result is kept
// in a static and the registration happens once.
QSettings::Format format()
{
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("vantleearlier"), read, write);
    return registered;
}

} // namespace earlier

TEST_F(SettingsStoreTest, FilesOfEarlierVersionsReadBackAndStayReadableThere)
{
    const QString file = path(QStringLiteral("earlier.dat"));
    QVariantMap values = userValues();
    values.insert(QStringLiteral("youtubeLastConnected"), QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
    values.insert(QStringLiteral("group/key"), 7);
    {
        // The inner scope ends this QSettings before the store opens the file, so the two are not
        // at work on it together. sync() forces the write, so that status() tells whether it
        // succeeded.
        QSettings old(file, earlier::format());
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            old.setValue(it.key(), it.value());
        old.sync();
        ASSERT_EQ(old.status(), QSettings::NoError);
    }
    SettingsStore::useFile(file);
    auto& store = SettingsStore::shared();
    EXPECT_TRUE(store.unreadableFileKeptAs().isEmpty());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(store.value(it.key()).metaType(), it.value().metaType());
        EXPECT_EQ(store.value(it.key()), it.value());
    }
    // Leading, trailing and doubled slashes are dropped, so this spelling finds "group/key".
    EXPECT_EQ(store.value(QStringLiteral("/group//key/")), QVariant(7)); // keys read as they always were

    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    // Names the group and not the key; the expected map below therefore loses "group/key".
    store.remove(QStringLiteral("group"));
    SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
    values.insert(QStringLiteral("appearance"), QStringLiteral("dark"));
    values.remove(QStringLiteral("group/key"));
    QSettings old(file, earlier::format());
    EXPECT_EQ(old.status(), QSettings::NoError);
    // The loop below checks only expected keys, so the count is what reveals a removed key still
    // in the file: five user values plus two, plus "appearance", less "group/key" makes 7.
    EXPECT_EQ(old.allKeys().size(), values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        EXPECT_EQ(old.value(it.key()), it.value()) << it.key().toStdString();
}

// Opening a store, reading it, and assigning what it already holds leaves the file alone: same bytes, same
// inode, same modification time.
TEST_F(SettingsStoreTest, NothingIsWrittenWhenNothingChanged)
{
    const QString file = path(QStringLiteral("settings.dat"));
    const QVariantMap values = userValues();
    storeBytes(file, values);
    const FileState before = fileState(file);
    // Guards the comparison further down: two missing files would also look alike.
    ASSERT_FALSE(before.bytes.isEmpty());

    SettingsStore::useFile(file);
    auto& store = SettingsStore::shared();
    QSignalSpy changed(&store, &SettingsStore::valueChanged);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), store.value(it.key()));
    store.remove(QStringLiteral("missing"));
    store.sync();
    // Five assignments of equal values and the removal of a key that was not there give 6 signals.
    // Announcing and writing are separate decisions, so listeners hear of calls that leave the
    // file alone.
    EXPECT_EQ(changed.count(), values.size() + 1); // every call is still announced
    // Letting go of the file must not write it either, so the state is compared only after the
    // switch.
    SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
    EXPECT_EQ(fileState(file), before);

    // A value of another type is a change.
    SettingsStore::useFile(file);
    // The stored value is true, which as a number equals 1. The store has to compare types as
    // well, or this change would be dropped.
    store.setValue(QStringLiteral("hasCompletedOnboarding"), 1);
    EXPECT_NE(fileState(file), before);
    EXPECT_EQ(store.value(QStringLiteral("hasCompletedOnboarding")).metaType(), QMetaType::fromType<int>());
}

// Another run that rewrote the file keeps its values; this run's changes win for the keys it changed.
TEST_F(SettingsStoreTest, ChangesOfAnotherRunAreKept)
{
    const QString file = path(QStringLiteral("settings.dat"));
    storeBytes(file, {{QStringLiteral("appearance"), QStringLiteral("light")}, {QStringLiteral("a"), 1}});
    SettingsStore::useFile(file);
    auto& store = SettingsStore::shared();
    // The other run (its own store) changes "a" and adds "b".
    {
        // Runs after the store has loaded the file, so the store's memory still has "a" as 1 and
        // knows nothing of "b". The end of the scope flushes the values to disk.
        QSettings other(file, earlier::format());
        other.setValue(QStringLiteral("a"), 2);
        other.setValue(QStringLiteral("b"), 3);
    }
    // This run changed only "appearance". The write has to merge that one key into what the file
    // holds now: writing out the loaded values would set "a" back from 2 to 1 and drop "b".
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
    SettingsStore::useFile(file);
    EXPECT_EQ(store.value(QStringLiteral("appearance")), QVariant(QStringLiteral("dark")));
    EXPECT_EQ(store.value(QStringLiteral("a")), QVariant(2));
    EXPECT_EQ(store.value(QStringLiteral("b")), QVariant(3));
}

// A nearly full, full or read-only disk: the file keeps every byte, the values stay for the run, the failure
// is announced once in plain words naming the folder, and the first write that works again saves it all.
TEST_F(SettingsStoreTest, AFailedWriteKeepsTheFileAndTheValuesAndSaysWhyOnce)
{
    VANTLE_REQUIRE_SMALL_DISK();
    SmallDisk disk(512 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString folder = disk.path() + QStringLiteral("/config/vantle");
    const QString file = folder + QStringLiteral("/settings.dat");
    const QVariantMap values = userValues();

    // A state of the disk and the words the user's message must contain for it.
    struct Case {
        const char* name;
        qint64 bytesLeft; // -1: read-only
        const char* expectedWords;
    };
    // A new copy needs more than 12000 bytes, so with 4096 free it would be cut short, and with
    // none it could not hold any data.
    const Case cases[] = {
        {"4 KiB free", 4096, "the disk is full"},
        {"0 bytes free", 0, "the disk is full"},
        {"read-only", -1, "is on a read-only disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeBytes(file, values);
        const FileState stored = fileState(file);
        ASSERT_GT(stored.bytes.size(), 12000);
        SettingsStore::useFile(file);
        auto& store = SettingsStore::shared();
        QSignalSpy failures(&store, &SettingsStore::writeFailureChanged);
        // The disk is filled or locked only after the file has been stored and opened, since the
        // preparation itself has to write.
        ASSERT_TRUE(c.bytesLeft < 0 ? disk.setReadOnly(true) : disk.leaveFree(c.bytesLeft));

        // Opening and reading, with no change, writes nothing and fails nothing.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            store.setValue(it.key(), store.value(it.key()));
        EXPECT_TRUE(store.writeFailure().isEmpty());
        EXPECT_EQ(failures.count(), 0);

        // Changes: a new recipe list, a new default, a removed one.
        const QByteArray fourRecipes =
            values.value(QStringLiteral("downloadRecipes.v1")).toByteArray().chopped(1) + ",{\"name\":\"Fourth\"}]";
        // Three changes and a sync() give several chances to fail, yet a single signal is
        // expected: it marks a change in the failure state, not each attempt.
        store.setValue(QStringLiteral("downloadRecipes.v1"), fourRecipes);
        store.setValue(QStringLiteral("defaultDownloadRecipe"), QStringLiteral("0B7E5C2A-8D7B-4C2E-9D59-3F0D7B0A1E11"));
        store.remove(QStringLiteral("downloadDirectory"));
        store.sync();
        EXPECT_EQ(fileState(file), stored);
        // A half-written temporary file left in the folder would show up here.
        EXPECT_EQ(entries(folder), QStringList{QStringLiteral("settings.dat")});
        EXPECT_EQ(failures.count(), 1);
        const QString failure = store.writeFailure();
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Vantle cannot save its settings"))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QLatin1String(c.expectedWords))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(folder)) << failure.toStdString();
        EXPECT_EQ(store.value(QStringLiteral("downloadRecipes.v1")).toByteArray(), fourRecipes);
        EXPECT_EQ(store.value(QStringLiteral("defaultDownloadRecipe")).toString(),
                  QStringLiteral("0B7E5C2A-8D7B-4C2E-9D59-3F0D7B0A1E11"));
        EXPECT_FALSE(store.contains(QStringLiteral("downloadDirectory")));
        EXPECT_EQ(store.value(QStringLiteral("hasCompletedOnboarding")), QVariant(true));

        // Space again: the next change saves every change of the run.
        ASSERT_TRUE(disk.setReadOnly(false));
        disk.removeFiller();
        store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
        EXPECT_TRUE(store.writeFailure().isEmpty());
        // One signal when saving began to fail and one when it worked again.
        EXPECT_EQ(failures.count(), 2);
        // Leaving and reopening the file shows that the earlier changes reached the disk along
        // with the new one.
        SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
        SettingsStore::useFile(file);
        EXPECT_EQ(store.value(QStringLiteral("downloadRecipes.v1")).toByteArray(), fourRecipes);
        EXPECT_FALSE(store.contains(QStringLiteral("downloadDirectory")));
        EXPECT_EQ(store.value(QStringLiteral("appearance")), QVariant(QStringLiteral("dark")));
        SettingsStore::useFile(path(QStringLiteral("elsewhere.dat")));
        // The next round needs a new file: storeBytes() would otherwise keep the "appearance"
        // saved here.
        ASSERT_TRUE(QFile::remove(file));
    }
}
