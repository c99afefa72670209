// Recipes in the model: the recipe in use, quality and caption choice, audio or video, the warnings, and
// saving, duplicating, deleting and one-off adjustments.
#include "ModelTestSupport.h"
#include "model/AppModel.h"
#include "platform/SettingsStore.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <memory>
#include <vector>

using namespace modeltest;

namespace {

// The texts are compared whole with recipeProblem(), so rewording a message in the model means
// rewording it here too. This one is expected when no size limit is set.
const QString kNoMatch = QStringLiteral("No format matches this recipe. Change the quality or file type in Adjust.");
// Expected in place of kNoMatch once a size limit is in force and no format passes it.
const QString kNoSizedMatch = QStringLiteral(
    "No matching format has a confirmed source size below your limit. Increase or remove the size limit in Adjust.");
// Expected for audio with a size limit, whether the limit came from an MP3 recipe or from a
// one-off adjustment on a link without video formats.
const QString kMp3Cap = QStringLiteral("MP3 size depends on encoding. Remove the size limit to download audio.");

// Gives each test its own model on top of a fake engine and a hand-driven clock. Tests reach
// recipes through recipeSelection(), while the chosen format, caption track and audio mode are
// read from the model itself.
class AppModelRecipesTest : public SettingsFixture {
protected:
    // The model is built here and not in a member initializer, because initializers run before
    // SetUp() and the base fixture's preparation has to come first.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        m_model = std::make_unique<AppModel>(AppModel::Dependencies{m_engine, std::make_shared<ManualClock>()});
    }
    // Saves a recipe and returns the local copy. The copy carries the id the model stored, so
    // tests can pass r.id to selectRecipe() or compare the whole value with recipes(). Saving does
    // not select the recipe.
    DownloadRecipe addRecipe(const QString& name, RecipeOptions options,
                             const QString& folder = QStringLiteral("/tmp/r"))
    {
        DownloadRecipe r;
        r.name = name;
        r.folderPath = folder;
        r.options = options;
        m_model->recipeSelection()->saveRecipe(r);
        return r;
    }
    // Short form for recipe options. A height of 0 sets no height limit, an absent mb sets no size
    // limit and an empty language asks for no captions. Naming is fixed to title, so two results
    // differ only in the arguments given.
    static RecipeOptions opts(qint64 height, RecipeFileType type = RecipeFileType::original,
                              std::optional<qint64> mb = std::nullopt, const QString& language = QString())
    {
        return RecipeOptions{height, type, mb, language, RecipeNaming::title};
    }
    // The sizes are spread so that limits split them: a 100 MB limit drops 1080 (300 MB) and
    // leaves 720 (90 MB) and 480 (40 MB), while a 10 MB limit leaves none. The order matters as
    // well, since 1080 is the first offered format and serves as the fallback.
    static VideoInfo threeHeights()
    {
        return video(QStringLiteral("Three"),
                     {format(QStringLiteral("1080"), 1080, 300'000'000), format(QStringLiteral("720"), 720, 90'000'000),
                      format(QStringLiteral("480"), 480, 40'000'000)});
    }

    std::shared_ptr<FakeEngine> m_engine = std::make_shared<FakeEngine>();
    // Declared after m_engine, so it is destroyed first and the engine is still there while the
    // model shuts down.
    std::unique_ptr<AppModel> m_model;
};

} // namespace

// The recipe's height is a ceiling applied afresh to each result: with 720, the first video gives
// 720 and the second, which has only 2160 and 360, gives 360.
TEST_F(AppModelRecipesTest, RecipeChoosesQualityForEachNewResult)
{
    const DownloadRecipe r = addRecipe(QStringLiteral("HD"), opts(720));
    m_model->recipeSelection()->selectRecipe(r.id);
    ASSERT_TRUE(showVideo(*m_model, *m_engine, threeHeights()));
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("720"));
    EXPECT_FALSE(m_model->audioOnly());
    EXPECT_TRUE(m_model->canDownload());

    // A choice by hand belongs to the current result only. It is made here to show that the next
    // video is chosen by the recipe and not by this 480.
    m_model->setSelectedFormatID(QStringLiteral("480"));
    ASSERT_TRUE(
        showVideo(*m_model, *m_engine,
                  video(QStringLiteral("Other"), {format(QStringLiteral("a"), 2160), format(QStringLiteral("b"), 360)}),
                  QStringLiteral("https://media.example/other")));
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("b"));
}

// A link with no video formats is handled in three ways, depending on what is in use: a plain
// custom download, a custom download with a size limit, or a selected recipe.
TEST_F(AppModelRecipesTest, LinkWithoutVideoFormats)
{
    const VideoInfo audioOnlyLink = video(QStringLiteral("Podcast"));
    // A custom download turns audio only and saves MP3.
    ASSERT_TRUE(showVideo(*m_model, *m_engine, audioOnlyLink));
    EXPECT_TRUE(m_model->audioOnly());
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions().fileType, RecipeFileType::mp3);
    // No format is selected, yet the download is allowed, because audio needs no video format. The
    // same empty selection in video mode is a problem, as RecipeProblemTexts shows.
    EXPECT_FALSE(m_model->selectedFormatID());
    EXPECT_FALSE(m_model->recipeProblem());
    EXPECT_TRUE(m_model->canDownload());

    // With a size cap in force the file type stays, and the problem asks to remove the cap.
    DownloadRecipe adjusted;
    // applyOnce() takes over the folder along with the options, so the current folder is filled in
    // to leave only the options changed.
    adjusted.folderPath = m_model->recipeSelection()->downloadDirectoryPath();
    adjusted.options = opts(0, RecipeFileType::original, 50);
    // Makes sure no recipe is selected, since the switch to audio happens only for a custom
    // download. The last part of this test shows the other case.
    m_model->recipeSelection()->selectRecipe(std::nullopt);
    m_model->recipeSelection()->applyOnce(adjusted);
    EXPECT_TRUE(m_model->audioOnly());
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions().fileType, RecipeFileType::original);
    EXPECT_EQ(m_model->recipeProblem(), kMp3Cap);
    EXPECT_FALSE(m_model->canDownload());

    // With a recipe selected the page stays in video mode and nothing matches.
    const DownloadRecipe r = addRecipe(QStringLiteral("Any"), opts(0));
    m_model->recipeSelection()->selectRecipe(r.id);
    EXPECT_FALSE(m_model->audioOnly());
    EXPECT_EQ(m_model->recipeProblem(), kNoMatch);
}

// An MP3 recipe with a size limit blocks the download until useAudioOnly() removes the limit.
// Going back to video then keeps the limit removed.
TEST_F(AppModelRecipesTest, Mp3RecipeWithCapAndAudioVideoSwitches)
{
    const DownloadRecipe r = addRecipe(QStringLiteral("Audio"), opts(0, RecipeFileType::mp3, 100));
    m_model->recipeSelection()->selectRecipe(r.id);
    ASSERT_TRUE(showVideo(*m_model, *m_engine, threeHeights()));
    EXPECT_TRUE(m_model->audioOnly());
    EXPECT_EQ(m_model->recipeProblem(), kMp3Cap);
    EXPECT_FALSE(m_model->canDownload());

    // The recipe still says 100 MB while the options in use now have no limit, and that difference
    // is what makes recipeIsModified() true.
    m_model->useAudioOnly();
    EXPECT_FALSE(m_model->recipeSelection()->downloadOptions().maximumMB);
    EXPECT_FALSE(m_model->recipeProblem());
    EXPECT_TRUE(m_model->canDownload());
    EXPECT_TRUE(m_model->recipeSelection()->recipeIsModified());

    // With the limit gone all three heights are offered again. The selection stays at 720, picked
    // when 1080's 300 MB was over the 100 MB limit, and does not jump to the first format.
    m_model->useVideo();
    EXPECT_FALSE(m_model->audioOnly());
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions().fileType, RecipeFileType::original);
    EXPECT_FALSE(m_model->recipeSelection()->downloadOptions().maximumMB);
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("720")); // chosen under the cap, still offered
}

TEST_F(AppModelRecipesTest, UseVideoKeepsAStillOfferedFormat)
{
    const DownloadRecipe r = addRecipe(QStringLiteral("MP4 capped"), opts(0, RecipeFileType::mp4, 100));
    m_model->recipeSelection()->selectRecipe(r.id);
    ASSERT_TRUE(showVideo(*m_model, *m_engine, threeHeights()));
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("720"));
    // Moves off the automatic choice of 720, so that finding 480 after the round trip through
    // audio proves the selection was kept and not chosen again.
    m_model->setSelectedFormatID(QStringLiteral("480"));
    m_model->useAudioOnly(); // the cap goes, and stays gone
    m_model->useVideo();
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions().fileType, RecipeFileType::original); // also when it was mp4
    EXPECT_FALSE(m_model->recipeSelection()->downloadOptions().maximumMB);
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("480"));

    // A format that is no longer offered gives way to the first offered one.
    m_model->setSelectedFormatID(QStringLiteral("gone"));
    // The model is already in video mode here, so this also shows that useVideo() checks the
    // selection even when the mode does not change.
    m_model->useVideo();
    EXPECT_EQ(m_model->selectedFormatID(), QStringLiteral("1080"));
}

TEST_F(AppModelRecipesTest, RecipeProblemTexts)
{
    ASSERT_TRUE(showVideo(*m_model, *m_engine, threeHeights()));
    EXPECT_FALSE(m_model->recipeProblem());
    // Without a size limit an empty selection gives the general text. The limited case below gives
    // the text about sizes.
    m_model->setSelectedFormatID(std::nullopt);
    EXPECT_EQ(m_model->recipeProblem(), kNoMatch);
    EXPECT_FALSE(m_model->canDownload());

    DownloadRecipe capped;
    capped.folderPath = m_model->recipeSelection()->downloadDirectoryPath();
    capped.options = opts(0, RecipeFileType::original, 10); // no format is that small
    m_model->recipeSelection()->applyOnce(capped);
    EXPECT_FALSE(m_model->selectedFormatID());
    EXPECT_EQ(m_model->recipeProblem(), kNoSizedMatch);
    // A selected format outside the recipe does not count.
    m_model->setSelectedFormatID(QStringLiteral("1080"));
    EXPECT_EQ(m_model->recipeProblem(), kNoSizedMatch);
}

// An exact language match ignores case and prefers a manual track to an automatic one. Without an
// exact match, a regional variant of the language is accepted, and otherwise no track is selected.
TEST_F(AppModelRecipesTest, CaptionTrackByLanguage)
{
    // The order and mix are deliberate. The automatic "en" stands before the manual one, so taking
    // the first match would fail. "ptx" is manual and stands before "pt-BR", so matching "pt" as a
    // bare prefix would pick the wrong language.
    const QList<SubtitleTrack> tracks{track(QStringLiteral("en"), true),    track(QStringLiteral("en-GB"), false),
                                      track(QStringLiteral("en"), false),   track(QStringLiteral("ptx"), false),
                                      track(QStringLiteral("pt-BR"), true), track(QStringLiteral("fr"), true)};
    ASSERT_TRUE(
        showVideo(*m_model, *m_engine, video(QStringLiteral("Talk"), {format(QStringLiteral("a"), 720)}, tracks)));
    const struct {
        QString language;
        QString expected;
    } cases[] = {
        {QStringLiteral("en"), QStringLiteral("manual:en")},
        {QStringLiteral("EN"), QStringLiteral("manual:en")},
        {QStringLiteral("en-gb"), QStringLiteral("manual:en-GB")},
        {QStringLiteral("pt"), QStringLiteral("auto:pt-BR")},
        {QStringLiteral("fr"), QStringLiteral("auto:fr")},
        {QStringLiteral("de"), QStringLiteral("none")},
        {QString(), QStringLiteral("none")},
    };
    // The cases run one after another on the same model, so each also shows that applying options
    // replaces the track left by the case before it. For example, "de" must clear "auto:fr".
    for (const auto& c : cases) {
        DownloadRecipe adjusted;
        adjusted.folderPath = m_model->recipeSelection()->downloadDirectoryPath();
        adjusted.options = opts(0, RecipeFileType::original, std::nullopt, c.language);
        m_model->recipeSelection()->applyOnce(adjusted);
        EXPECT_EQ(m_model->selectedSubtitleID(), c.expected) << c.language.toStdString();
    }

    // The notice: no German track.
    DownloadRecipe german;
    german.folderPath = m_model->recipeSelection()->downloadDirectoryPath();
    german.options = opts(0, RecipeFileType::original, std::nullopt, QStringLiteral("de"));
    m_model->recipeSelection()->applyOnce(german);
    // The language code is shown in capitals although the recipe holds "de".
    EXPECT_EQ(m_model->recipeSubtitleNotice(),
              QStringLiteral("DE subtitles aren\u2019t available. This download will have no subtitles."));
    // A track chosen by hand removes the notice; the next application chooses again by the language.
    m_model->setSelectedSubtitleID(QStringLiteral("auto:fr"));
    EXPECT_FALSE(m_model->recipeSubtitleNotice());
    // The options still ask for "de", so choosing again discards the hand-picked French track and
    // brings the notice back.
    m_model->applyDownloadOptions();
    EXPECT_EQ(m_model->selectedSubtitleID(), QStringLiteral("none"));
    EXPECT_TRUE(m_model->recipeSubtitleNotice());
}

// Saving a recipe whose id is already known replaces it where it stands in the list. If it is the
// selected one, its new options and folder take effect at once.
TEST_F(AppModelRecipesTest, SaveKeepsPlaceAndReappliesTheSelectedRecipe)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("A"), opts(0));
    DownloadRecipe b = addRecipe(QStringLiteral("B"), opts(1080), QStringLiteral("/tmp/b"));
    const DownloadRecipe c = addRecipe(QStringLiteral("C"), opts(480));
    m_model->recipeSelection()->selectRecipe(b.id);
    m_model->recipeSelection()->applyOnce(a); // an open adjustment is dropped by saving the selected recipe
    // Confirms that the snapshot exists before the save; otherwise the later check that it is gone
    // would prove nothing.
    ASSERT_TRUE(m_model->recipeSelection()->settingsBeforeOneOffAdjustment());

    // Only the options and folder change. The id stays the same, which is why the save updates B
    // and does not add a fourth recipe.
    b.options = opts(720);
    b.folderPath = QStringLiteral("/tmp/b2");
    m_model->recipeSelection()->saveRecipe(b);
    // Compares the whole list, so it covers the order, the new content of B and the untouched
    // neighbours together.
    EXPECT_EQ(m_model->recipeSelection()->recipes(), (QList<DownloadRecipe>{a, b, c}));
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions(), opts(720));
    EXPECT_EQ(m_model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/b2"));
    EXPECT_FALSE(m_model->recipeSelection()->settingsBeforeOneOffAdjustment());
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());
}

// The copy gets a new id and a name ending in "copy", goes to the end of the list and is not
// selected. A second recipe is added first so that the end of the list differs from the place
// right after the original.
TEST_F(AppModelRecipesTest, DuplicateAppendsACopy)
{
    const DownloadRecipe original = addRecipe(QStringLiteral("Small & light"), opts(480, RecipeFileType::mp4, 50));
    addRecipe(QStringLiteral("Other"), opts(0));
    m_model->recipeSelection()->duplicateRecipe(original);
    ASSERT_EQ(m_model->recipeSelection()->recipes().size(), 3);
    const DownloadRecipe copy = m_model->recipeSelection()->recipes().last();
    EXPECT_EQ(copy.name, QStringLiteral("Small & light copy"));
    EXPECT_NE(copy.id, original.id);
    EXPECT_EQ(copy.options, original.options);
    EXPECT_EQ(copy.folderPath, original.folderPath);
    EXPECT_EQ(copy.symbol, original.symbol);
    EXPECT_EQ(m_model->recipeSelection()->recipes().first(), original);
    EXPECT_FALSE(m_model->recipeSelection()->selectedRecipeID());
}

// Deleting a recipe that is both default and selected clears both roles. The options fall back to
// their defaults, but the download folder stays where the recipe had put it.
TEST_F(AppModelRecipesTest, DeletingTheDefaultAndSelectedRecipe)
{
    const DownloadRecipe keep = addRecipe(QStringLiteral("Keep"), opts(0));
    // Its options differ from the defaults in height, file type, size limit and language, so a
    // field left over after the deletion would show in the comparison with RecipeOptions().
    const DownloadRecipe doomed =
        addRecipe(QStringLiteral("Doomed"), opts(720, RecipeFileType::mp4, 20, QStringLiteral("en")),
                  QStringLiteral("/tmp/doomed"));
    m_model->recipeSelection()->setDefaultRecipeID(doomed.id);
    m_model->recipeSelection()->selectRecipe(doomed.id);
    m_model->recipeSelection()->deleteRecipe(doomed);
    EXPECT_EQ(m_model->recipeSelection()->recipes(), QList<DownloadRecipe>{keep});
    EXPECT_FALSE(m_model->recipeSelection()->defaultRecipeID());
    // The stored key has to go too, not just the value in memory, or the deleted id would remain
    // in the settings.
    EXPECT_FALSE(platform::SettingsStore::shared().contains(QStringLiteral("defaultDownloadRecipe")));
    EXPECT_FALSE(m_model->recipeSelection()->selectedRecipeID());
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions(), RecipeOptions());
    EXPECT_EQ(m_model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/doomed"));
}

// The snapshot holds the settings from before the first adjustment. Going from 1080 to 720 to 480
// leaves 1080 and /tmp/r in it, so a second adjustment does not overwrite it with the first.
TEST_F(AppModelRecipesTest, OneOffAdjustmentSnapshotIsTakenOnce)
{
    const DownloadRecipe r = addRecipe(QStringLiteral("R"), opts(1080), QStringLiteral("/tmp/r"));
    m_model->recipeSelection()->selectRecipe(r.id);
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());

    DownloadRecipe first = r;
    first.options = opts(720);
    first.folderPath = QStringLiteral("/tmp/first");
    m_model->recipeSelection()->applyOnce(first);
    DownloadRecipe second = r;
    second.options = opts(480);
    second.folderPath = QStringLiteral("/tmp/second");
    m_model->recipeSelection()->applyOnce(second);

    ASSERT_TRUE(m_model->recipeSelection()->settingsBeforeOneOffAdjustment());
    EXPECT_EQ(m_model->recipeSelection()->settingsBeforeOneOffAdjustment()->options, opts(1080));
    EXPECT_EQ(m_model->recipeSelection()->settingsBeforeOneOffAdjustment()->directory,
              QUrl::fromLocalFile(QStringLiteral("/tmp/r")));
    EXPECT_EQ(m_model->recipeSelection()->downloadOptions(), opts(480));
    EXPECT_EQ(m_model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/second"));
    // An adjustment leaves the recipe selected and only marks it as modified.
    EXPECT_EQ(m_model->recipeSelection()->selectedRecipeID(), r.id);
    EXPECT_TRUE(m_model->recipeSelection()->recipeIsModified());

    // Selecting the recipe again drops the snapshot without restoring it.
    m_model->recipeSelection()->selectRecipe(r.id);
    EXPECT_FALSE(m_model->recipeSelection()->settingsBeforeOneOffAdjustment());
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());
    EXPECT_EQ(m_model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/tmp/r"));
}

// Modified means that a recipe is selected and the options or the folder in use differ from it. A
// custom download has nothing to differ from, so it stays unmodified even after switching to
// audio.
TEST_F(AppModelRecipesTest, RecipeIsModified)
{
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified()); // custom download
    m_model->useAudioOnly();
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());

    const DownloadRecipe r = addRecipe(QStringLiteral("R"), opts(0, RecipeFileType::mp4), QStringLiteral("/tmp/r"));
    m_model->recipeSelection()->selectRecipe(r.id);
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());
    m_model->useAudioOnly();
    EXPECT_TRUE(m_model->recipeSelection()->recipeIsModified());
    m_model->recipeSelection()->selectRecipe(r.id);
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());
    // The options match the recipe again at this point, so the folder alone must account for the
    // change.
    m_model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp/elsewhere")));
    EXPECT_TRUE(m_model->recipeSelection()->recipeIsModified());
    // A trailing separator on the folder is the same folder.
    m_model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp/r/")));
    EXPECT_FALSE(m_model->recipeSelection()->recipeIsModified());
}

// Counts every change signal of the models, by name.
struct SignalCounter {
    // Finds the signals through the meta-object, so a signal added to one of these models is
    // counted without a change here.
    explicit SignalCounter(std::initializer_list<QObject*> models)
    {
        for (QObject* model : models) {
            const QMetaObject* meta = model->metaObject();
            // Starting at methodOffset() leaves out inherited methods, so QObject's own signals
            // such as destroyed do not appear in the counts.
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                    spies.emplace_back(method.name(), std::make_unique<QSignalSpy>(model, method));
            }
        }
    }
    // The signals emitted since the last call, with their counts ("audioOnlyChanged×1").
    QStringList take()
    {
        QStringList fired;
        for (auto& [name, spy] : spies) {
            if (!spy->isEmpty())
                fired << QString::fromLatin1(name) + QStringLiteral("\u00D7") + QString::number(spy->count());
            // Clearing the spy makes each call report only what happened since the one before.
            spy->clear();
        }
        // Sorting by name makes the result independent of the order of the models and of their
        // signal declarations, so it can be compared as one string.
        fired.sort();
        return fired;
    }
    // The spies are held by pointer so that they stay in place when the vector grows.
    std::vector<std::pair<QByteArray, std::unique_ptr<QSignalSpy>>> spies;
};

// Checks both sides of change reporting: assigning an equal value is silent, and a real change
// announces only the areas whose values it affects.
TEST_F(AppModelRecipesTest, SignalsFollowChangesOnlyAndComputedValuesByArea)
{
    ASSERT_TRUE(showVideo(*m_model, *m_engine, threeHeights()));
    // Created after the video is shown, so the signals from loading it are not counted.
    SignalCounter counter(
        {m_model.get(), m_model->analysis(), m_model->recipeSelection(), m_model->queue(), m_model->converter()});
    // Each call empties the counter, so an expectation covers every step since the previous call,
    // including steps that are not expected to emit anything.
    auto fired = [&counter] { return counter.take().join(u' ').toStdString(); };

    // An equal value changes nothing and says nothing.
    m_model->setSelectedSubtitleID(m_model->selectedSubtitleID());
    m_model->setSelectedFormatID(m_model->selectedFormatID());
    m_model->converter()->setConverterPreset(m_model->converter()->converterPreset());
    m_model->converter()->setDeleteDownloadedSourceAfterConversion(
        m_model->converter()->deleteDownloadedSourceAfterConversion());
    m_model->recipeSelection()->setDownloadDirectory(m_model->recipeSelection()->downloadDirectory());
    m_model->useVideo();
    EXPECT_EQ(fired(), "");

    // A stored field is still written at every assignment.
    platform::SettingsStore::shared().remove(QStringLiteral("downloadDirectory"));
    // The key was removed just before, so its presence afterwards can only come from this
    // assignment, although the value is equal.
    m_model->recipeSelection()->setDownloadDirectory(m_model->recipeSelection()->downloadDirectory());
    EXPECT_TRUE(platform::SettingsStore::shared().contains(QStringLiteral("downloadDirectory")));

    // Another quality: its own signal only (every computed value stays as it was).
    m_model->setSelectedFormatID(QStringLiteral("480"));
    // An exact comparison, which also covers the folder assignment above: a signal from it would
    // show up in this string.
    EXPECT_EQ(fired(), "selectedFormatIDChanged\u00D71");

    // Audio changes the offered qualities: the choice area, not the recipe, queue or converter areas.
    m_model->useAudioOnly();
    // Kept in a variable because a second call to fired() would return an empty string. The checks
    // search for parts of it, since other signals may accompany the switch.
    const std::string audio = fired();
    EXPECT_NE(audio.find("audioOnlyChanged\u00D71"), std::string::npos) << audio;
    EXPECT_NE(audio.find("downloadChoiceChanged"), std::string::npos) << audio;
    EXPECT_EQ(audio.find("recipeSelectionChanged"), std::string::npos) << audio;
    EXPECT_EQ(audio.find("queueStateChanged"), std::string::npos) << audio;
    EXPECT_EQ(audio.find("converterStateChanged"), std::string::npos) << audio;
    m_model->useAudioOnly();
    EXPECT_EQ(fired(), "");

    // A recipe in use: the recipe area.
    const DownloadRecipe r = addRecipe(QStringLiteral("HD"), opts(720));
    // Saving and deselecting may emit signals of their own. They are discarded by the take() that
    // follows, so that only the selection of the recipe is measured.
    m_model->recipeSelection()->selectRecipe(std::nullopt);
    counter.take();
    m_model->recipeSelection()->selectRecipe(r.id);
    const std::string recipe = fired();
    EXPECT_NE(recipe.find("recipeSelectionChanged"), std::string::npos) << recipe;
    EXPECT_NE(recipe.find("selectedRecipeIDChanged\u00D71"), std::string::npos) << recipe;
    EXPECT_EQ(recipe.find("converterStateChanged"), std::string::npos) << recipe;

    // The converter's preset without a loaded file: canConvert stays false, so the area stays quiet.
    m_model->converter()->setConverterPreset(ConversionPreset::mp3Audio);
    EXPECT_EQ(fired(), "converterPresetChanged\u00D71");
}
