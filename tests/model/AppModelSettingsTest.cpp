// Start-up of the model: reading and writing its three settings.
#include "FileState.h"
#include "ModelTestSupport.h"
#include "SmallDisk.h"
#include "model/AppModel.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace modeltest;

namespace {

// Checks how AppModel reads its stored settings when it is built and how changes to the recipe
// selection are written back. A test usually seeds the settings store, calls makeModel(), and
// compares the model's state with the raw stored values. Seeding must come before makeModel(),
// because construction is when the settings are read. Writes are counted through the store's
// valueChanged signal, so countWrites() has to run just before the steps to be measured. A restart
// is played by making a second model over the same store.
const QString kDirectory = QStringLiteral("downloadDirectory");
const QString kRecipes = QStringLiteral("downloadRecipes.v1");
const QString kDefault = QStringLiteral("defaultDownloadRecipe");
// Holds the raw bytes of a list that could not be read; it comes into being only when that list is
// about to be replaced.
const QString kBackup = QStringLiteral("downloadRecipes.v1.unreadable");

class AppModelSettingsTest : public SettingsFixture {
protected:
    // Builds a new model on each call, but hands over the fixture's own engine and clock. Two
    // models in one test therefore share both, and differ only in what the settings held when they
    // were built.
    std::unique_ptr<AppModel> makeModel()
    {
        return std::make_unique<AppModel>(AppModel::Dependencies{m_engine, m_clock});
    }
    // Counts the writes of one key.
    int writesOf(const QString& key) const { return m_writes.value(key); }
    // Counting starts here, so seeding done earlier stays out of the totals. Call it once per
    // test: a second connection would count each signal twice. m_context is the receiver, which
    // ends the connection when the fixture goes.
    void countWrites()
    {
        QObject::connect(&settings(), &platform::SettingsStore::valueChanged, &m_context,
                         [this](const QString& key) { m_writes[key] += 1; });
    }

    std::shared_ptr<FakeEngine> m_engine = std::make_shared<FakeEngine>();
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    QObject m_context;
    // Filled by the lambda in countWrites(). A key that was never written has no entry, and
    // writesOf() then returns 0.
    QHash<QString, int> m_writes;
};

// The id is not set here, it stays as DownloadRecipe's own construction leaves it. A test that
// compares ids or whole recipes must keep the returned object instead of building it again from
// the same name and folder.
DownloadRecipe recipe(const QString& name, const QString& folder, RecipeOptions options = {})
{
    DownloadRecipe r;
    r.name = name;
    r.folderPath = folder;
    r.options = options;
    return r;
}

} // namespace

TEST_F(AppModelSettingsTest, FreshSettingsGiveDefaultsAndWriteNothing)
{
    // Connected before the model exists, so that writes made during construction are counted too.
    countWrites();
    auto model = makeModel();
    const QUrl downloads = QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Downloads"));
    EXPECT_EQ(model->recipeSelection()->downloadDirectory(), downloads);
    EXPECT_EQ(model->converter()->converterOutputDirectory(), downloads);
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), QDir::homePath() + QStringLiteral("/Downloads"));
    EXPECT_TRUE(model->recipeSelection()->recipes().isEmpty());
    EXPECT_FALSE(model->recipeSelection()->selectedRecipeID());
    EXPECT_FALSE(model->recipeSelection()->defaultRecipeID());
    EXPECT_EQ(model->recipeSelection()->downloadOptions(), RecipeOptions());
    EXPECT_EQ(model->selectedSubtitleID(), QStringLiteral("none"));
    EXPECT_EQ(model->analysis()->analysisMessage(), QStringLiteral("Getting video details\u2026"));
    // Exact equality works because the model gets the manual clock, which nothing moves between
    // construction and this line.
    EXPECT_EQ(model->analysis()->analysisStartedAt(), m_clock->now());
    EXPECT_FALSE(model->analysis()->isAnalyzing());
    EXPECT_FALSE(model->analysis()->video());
    EXPECT_FALSE(model->canDownload());
    EXPECT_FALSE(model->converter()->canTrashDownloadedSource());
    EXPECT_EQ(model->converter()->converterStatus(), ConversionStatus::idle);
    EXPECT_EQ(model->converter()->converterPreset(), ConversionPreset::mp4H264);
    EXPECT_TRUE(model->queue()->jobs().isEmpty());
    EXPECT_FALSE(model->downloaderRequestID().isNull());
    for (const QString& key : {kDirectory, kRecipes, kDefault, kBackup})
        EXPECT_FALSE(settings().contains(key)) << key.toStdString();
    // Complements the contains() check: a key written and then removed again would pass that one
    // but not this. kDefault is checked for absence only.
    for (const QString& key : {kDirectory, kRecipes, kBackup})
        EXPECT_EQ(writesOf(key), 0) << key.toStdString();
}

// A start writes nothing: the stored list stays as it is (also keys this version does not read) until the
// list is first changed.
TEST_F(AppModelSettingsTest, ReadableRecipesAreTakenAsStoredUntilTheFirstChange)
{
    const DownloadRecipe stored = recipe(QStringLiteral("Everyday"), QStringLiteral("/tmp/everyday"));
    QJsonArray array = QJsonDocument::fromJson(RecipeStore::encode({stored})).array();
    QJsonObject object = array.at(0).toObject();
    // The additional key makes a rewrite visible: a list decoded and encoded again by the model
    // would lose it, and the byte comparison below would fail.
    object.insert(QStringLiteral("legacy"), true);
    array.replace(0, object);
    const QByteArray storedData = QJsonDocument(array).toJson();
    settings().setValue(kRecipes, storedData);
    settings().setValue(kDirectory, QStringLiteral("/tmp/stored"));
    // Placed after the two setValue() calls, so the expected count for the start is 0 and not 1
    // per key.
    countWrites();

    auto model = makeModel();
    EXPECT_EQ(model->recipeSelection()->recipes(), QList<DownloadRecipe>{stored});
    EXPECT_EQ(writesOf(kRecipes), 0);
    EXPECT_EQ(settings().value(kRecipes).toByteArray(), storedData);
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/stored"));
    EXPECT_EQ(writesOf(kDirectory), 0);

    const DownloadRecipe added = recipe(QStringLiteral("Added"), QStringLiteral("/tmp/added"));
    model->recipeSelection()->saveRecipe(added);
    // The first change writes the whole list from the model's own recipes, with the new one at the
    // end. The additional "legacy" key is gone from then on.
    EXPECT_EQ(settings().value(kRecipes).toByteArray(), RecipeStore::encode({stored, added}));
}

// The settings on a nearly full disk: starting and quitting leave the file exactly as it was; a change that
// cannot be written leaves it too, and the model keeps the change for the run.
TEST_F(AppModelSettingsTest, ANearlyFullDiskKeepsTheStoredRecipes)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::SmallDisk disk(256 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString file = disk.path() + QStringLiteral("/vantle/settings.dat");
    // The store is one for the whole process, so this redirects the model and settings() alike.
    // The last line of the test has to point it back to a file in m_dir, because the small disk
    // ends with this test.
    platform::SettingsStore::useFile(file);
    const QList<DownloadRecipe> recipes = {recipe(QStringLiteral("Small & light"), QStringLiteral("/tmp/a")),
                                           recipe(QStringLiteral("Podcasts"), QStringLiteral("/tmp/b")),
                                           recipe(QStringLiteral("Lectures"), QStringLiteral("/tmp/c"))};
    settings().setValue(kRecipes, RecipeStore::encode(recipes));
    // Stored in the form uuidText() gives, so the start has no reason to rewrite it; another
    // spelling, such as lower case, would cause a write and change the file.
    settings().setValue(kDefault, uuidText(recipes[1].id));
    settings().setValue(kDirectory, QStringLiteral("/tmp/b")); // the default recipe's, as a run leaves it
    settings().setValue(QStringLiteral("youtubeProfileBookmark"), QByteArray(6000, 'b')); // two pages in all
    const auto state = [&] { return vantle::test::fileState(file); };
    const auto before = state();
    // The bookmark value alone is 6000 bytes, so 4096 free bytes cannot take a second full copy of
    // the file. A start that rewrote it would show up as a failure or a changed state.
    ASSERT_TRUE(disk.leaveFree(4096));

    {
        // The inner scope destroys this model before the state is compared, so quitting is covered
        // as well as starting.
        auto model = makeModel();
        EXPECT_EQ(model->recipeSelection()->recipes(), recipes);
        EXPECT_EQ(model->recipeSelection()->selectedRecipeID(), recipes[1].id);
    }
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(settings().writeFailure().isEmpty());

    // With no room at all, both changes below fail to reach the file. They are still applied in
    // memory, one after the other.
    ASSERT_TRUE(disk.leaveFree(0));
    auto model = makeModel();
    const DownloadRecipe added = recipe(QStringLiteral("Fourth"), QStringLiteral("/tmp/d"));
    model->recipeSelection()->saveRecipe(added);
    model->recipeSelection()->deleteRecipe(recipes[0]);
    EXPECT_EQ(state(), before);
    EXPECT_TRUE(settings().writeFailure().contains(QStringLiteral("the disk is full")))
        << settings().writeFailure().toStdString();
    // Three stored recipes, plus the fourth at the end, minus the first, leave three in this
    // order.
    const QList<DownloadRecipe> now = {recipes[1], recipes[2], added};
    EXPECT_EQ(model->recipeSelection()->recipes(), now);

    // Space again: the next change keeps them all.
    disk.removeFiller();
    // This sets another key than the recipe list, yet the list from the two failed writes must be
    // saved with it: the store still holds those values and writes them once there is space.
    model->recipeSelection()->setDefaultRecipeID(added.id);
    EXPECT_TRUE(settings().writeFailure().isEmpty());
    // Going to another file and back makes the store load the file again. Without that, the new
    // model could be served from values still in memory and the check would prove nothing about
    // the disk.
    platform::SettingsStore::useFile(m_dir.filePath(QStringLiteral("elsewhere.dat")));
    platform::SettingsStore::useFile(file);
    EXPECT_EQ(makeModel()->recipeSelection()->recipes(), now);
    platform::SettingsStore::useFile(m_dir.filePath(QStringLiteral("settings.dat")));
}

// A stored list this version cannot read (here: a file type written by a newer version) is left as it is
// and, when the list is first changed, kept under a backup key before it is overwritten.
TEST_F(AppModelSettingsTest, UnreadableRecipesAreKeptAndBackedUpAtTheFirstWrite)
{
    // Starts from a valid encoded list and changes a single field, so the file type is the only
    // reason for the list to be refused.
    QJsonArray array =
        QJsonDocument::fromJson(RecipeStore::encode({recipe(QStringLiteral("A"), QStringLiteral("/a"))})).array();
    QJsonObject object = array.at(0).toObject();
    QJsonObject options = object.value(QStringLiteral("options")).toObject();
    options.insert(QStringLiteral("fileType"), QStringLiteral("webm"));
    object.insert(QStringLiteral("options"), options);
    // QJsonObject and QJsonArray hand out copies. The changed options must go back into the
    // object, and the object back into the array, or the stored list would remain readable.
    array.replace(0, object);
    const QByteArray unreadable = QJsonDocument(array).toJson(QJsonDocument::Compact);
    settings().setValue(kRecipes, unreadable);
    countWrites();

    auto model = makeModel();
    EXPECT_TRUE(model->recipeSelection()->recipes().isEmpty());
    EXPECT_EQ(settings().value(kRecipes).toByteArray(), unreadable);
    // Reading alone makes no backup; the original bytes are still under their own key at this
    // point.
    EXPECT_FALSE(settings().contains(kBackup));
    EXPECT_EQ(writesOf(kRecipes), 0);

    const DownloadRecipe first = recipe(QStringLiteral("First"), QStringLiteral("/first"));
    model->recipeSelection()->saveRecipe(first);
    EXPECT_EQ(settings().value(kBackup).toByteArray(), unreadable);
    // Nothing of the unreadable list is merged in: the model started with no recipes, so the new
    // list holds just the first one saved.
    EXPECT_EQ(settings().value(kRecipes).toByteArray(), RecipeStore::encode({first}));

    // Later writes leave the backup alone.
    model->recipeSelection()->saveRecipe(recipe(QStringLiteral("Second"), QStringLiteral("/second")));
    // Two saves have happened, but only the first found an unreadable list to put aside.
    EXPECT_EQ(writesOf(kBackup), 1);
    EXPECT_EQ(settings().value(kBackup).toByteArray(), unreadable);
}

TEST_F(AppModelSettingsTest, AnExistingBackupIsNotOverwritten)
{
    settings().setValue(kBackup, QByteArray("older backup"));
    // Valid JSON, but its id is a number, so no recipe comes out of it. The size of 1 at the end
    // confirms this: only the saved recipe is there.
    settings().setValue(kRecipes, QByteArray("[{\"id\":1}]"));
    auto model = makeModel();
    model->recipeSelection()->saveRecipe(recipe(QStringLiteral("New"), QStringLiteral("/new")));
    EXPECT_EQ(settings().value(kBackup).toByteArray(), QByteArray("older backup"));
    EXPECT_EQ(model->recipeSelection()->recipes().size(), 1);
}

// The setting is normalised during construction: a lower-case id is rewritten in upper case, an
// upper-case one stays, and what is not a plain id is removed. The braced form is removed too,
// although QUuid itself could parse it.
TEST_F(AppModelSettingsTest, StoredDefaultIdIsRewrittenOrRemoved)
{
    const QString upper = QStringLiteral("0F3C2A1B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
    const struct {
        QString stored;
        std::optional<QString> after;
    } cases[] = {
        {upper.toLower(), upper},
        {upper, upper},
        {QStringLiteral("{") + upper + QStringLiteral("}"), std::nullopt},
        {QStringLiteral("not a uuid"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& c : cases) {
        // The cases share one store, so what an earlier model left there is cleared before the
        // next value is set.
        settings().clear();
        settings().setValue(kDefault, c.stored);
        auto model = makeModel();
        if (c.after) {
            EXPECT_EQ(settings().value(kDefault).toString(), *c.after) << c.stored.toStdString();
            // The id is kept although there is no recipe with it; only the selection below stays
            // empty.
            EXPECT_EQ(model->recipeSelection()->defaultRecipeID(), QUuid::fromString(*c.after));
        } else {
            EXPECT_FALSE(settings().contains(kDefault)) << c.stored.toStdString();
            EXPECT_FALSE(model->recipeSelection()->defaultRecipeID());
        }
        // An id that names no saved recipe selects nothing.
        EXPECT_FALSE(model->recipeSelection()->selectedRecipeID());
        EXPECT_EQ(model->recipeSelection()->downloadOptions(), RecipeOptions());
    }
}

// Uses two recipes and a stored folder with three different paths, so each result shows where it
// came from. "Chosen" is second in the list, so picking simply the first recipe would fail.
TEST_F(AppModelSettingsTest, DefaultRecipeMovesTheDownloadFolderButNotTheConverterFolder)
{
    RecipeOptions options;
    options.maximumHeight = 720;
    options.subtitleLanguage = QStringLiteral("en");
    const DownloadRecipe other = recipe(QStringLiteral("Other"), QStringLiteral("/tmp/other"));
    const DownloadRecipe chosen = recipe(QStringLiteral("Chosen"), QStringLiteral("/tmp/recipe-folder"), options);
    settings().setValue(kRecipes, RecipeStore::encode({other, chosen}));
    settings().setValue(kDefault, uuidText(chosen.id));
    settings().setValue(kDirectory, QStringLiteral("/tmp/stored-folder"));

    auto model = makeModel();
    EXPECT_EQ(model->recipeSelection()->selectedRecipeID(), chosen.id);
    EXPECT_EQ(model->recipeSelection()->downloadOptions(), options);
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/recipe-folder"));
    // Applying the default recipe also stores its folder, so the earlier value is replaced during
    // the start.
    EXPECT_EQ(settings().value(kDirectory).toString(), QStringLiteral("/tmp/recipe-folder"));
    // The converter keeps /tmp/stored-folder, the value that was in the settings before the
    // recipe's folder replaced it.
    EXPECT_EQ(model->converter()->converterOutputDirectory(),
              QUrl::fromLocalFile(QStringLiteral("/tmp/stored-folder")));
    EXPECT_FALSE(model->recipeSelection()->recipeIsModified());
}

TEST_F(AppModelSettingsTest, EveryAssignmentWritesEvenAnEqualValue)
{
    const DownloadRecipe r = recipe(QStringLiteral("R"), QStringLiteral("/r"));
    settings().setValue(kRecipes, RecipeStore::encode({r}));
    auto model = makeModel();
    // Connected after makeModel(), so writes of the start itself do not enter the counts.
    countWrites();

    model->recipeSelection()->setDownloadDirectory(model->recipeSelection()->downloadDirectory());
    model->recipeSelection()->setDownloadDirectory(model->recipeSelection()->downloadDirectory());
    EXPECT_EQ(writesOf(kDirectory), 2);

    model->recipeSelection()->saveRecipe(r); // an equal list
    EXPECT_EQ(writesOf(kRecipes), 1);

    model->recipeSelection()->setDefaultRecipeID(r.id);
    model->recipeSelection()->setDefaultRecipeID(r.id);
    EXPECT_EQ(writesOf(kDefault), 2);
    EXPECT_EQ(settings().value(kDefault).toString(), uuidText(r.id));
    // Clearing the default removes the key instead of storing an empty value. It also matters for
    // the restart below, where a default recipe would move the folder from /tmp/elsewhere to /r.
    model->recipeSelection()->setDefaultRecipeID(std::nullopt);
    EXPECT_FALSE(settings().contains(kDefault));

    QSignalSpy directorySpy(model->recipeSelection(), &RecipeSelectionModel::downloadDirectoryChanged);
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp/elsewhere")));
    EXPECT_EQ(directorySpy.count(), 1);
    EXPECT_EQ(settings().value(kDirectory).toString(), QStringLiteral("/tmp/elsewhere"));

    // A restart reads what was written.
    auto again = makeModel();
    EXPECT_EQ(again->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/elsewhere"));
    // Still one recipe: saving r again replaced the entry with the same id and did not append a
    // second.
    EXPECT_EQ(again->recipeSelection()->recipes(), QList<DownloadRecipe>{r});
}

TEST_F(AppModelSettingsTest, RequestDownloaderPublishesANewId)
{
    auto model = makeModel();
    QSignalSpy spy(model.get(), &AppModel::downloaderRequestIDChanged);
    // Read before the request, because a model already has a non-null id from construction; only a
    // comparison shows that a new one was made.
    const QUuid before = model->downloaderRequestID();
    model->requestDownloader();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_NE(model->downloaderRequestID(), before);
}
