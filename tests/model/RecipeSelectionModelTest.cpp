// The recipe selection as it publishes itself on its own: one change signal per field and only for a real
// change, the computed recipe area, and optionsApplied() after every operation that puts options in force.
#include "model/RecipeSelectionModel.h"
#include "ModelTestSupport.h"

#include <QSignalSpy>

namespace {

class RecipeSelectionModelTest : public modeltest::SettingsFixture {
protected:
    static DownloadRecipe recipe(const QString& name, qint64 height, const QString& folder)
    {
        DownloadRecipe r;
        r.name = name;
        r.folderPath = folder;
        r.options.maximumHeight = height;
        r.options.fileType = RecipeFileType::mp4;
        return r;
    }
};

// Counts each signal of the model.
struct Signals {
    explicit Signals(RecipeSelectionModel& model)
        : recipes(&model, &RecipeSelectionModel::recipesChanged),
          defaultID(&model, &RecipeSelectionModel::defaultRecipeIDChanged),
          selectedID(&model, &RecipeSelectionModel::selectedRecipeIDChanged),
          options(&model, &RecipeSelectionModel::downloadOptionsChanged),
          directory(&model, &RecipeSelectionModel::downloadDirectoryChanged),
          selection(&model, &RecipeSelectionModel::recipeSelectionChanged),
          applied(&model, &RecipeSelectionModel::optionsApplied)
    {
    }
    // The counts since the last call, as "recipes defaultID selectedID options directory selection applied";
    // the computed area shows as "+" when it was published at all (an operation that sets several fields
    // may pass through more than one state of it).
    std::string take()
    {
        std::string counts;
        for (QSignalSpy* spy : {&recipes, &defaultID, &selectedID, &options, &directory, &selection, &applied}) {
            const bool several = spy == &selection && spy->count() > 0;
            counts += (counts.empty() ? "" : " ") + (several ? std::string("+") : std::to_string(spy->count()));
            spy->clear();
        }
        return counts;
    }
    QSignalSpy recipes, defaultID, selectedID, options, directory, selection, applied;
};

TEST_F(RecipeSelectionModelTest, ChoosingARecipePublishesItsOptionsAndFolderOnceAndTheSameChoiceOnlyReapplies)
{
    RecipeSelectionModel model;
    const DownloadRecipe hd = recipe(QStringLiteral("HD"), 720, QStringLiteral("/tmp/hd"));
    Signals spy(model);
    model.saveRecipe(hd);
    EXPECT_EQ(spy.take(), "1 0 0 0 0 0 0");
    EXPECT_EQ(model.recipes(), QList<DownloadRecipe>{hd});

    model.selectRecipe(hd.id);
    EXPECT_EQ(spy.take(), "0 0 1 1 1 + 1");
    EXPECT_EQ(model.selectedRecipe(), hd);
    EXPECT_EQ(model.downloadOptions(), hd.options);
    EXPECT_EQ(model.downloadDirectoryPath(), QStringLiteral("/tmp/hd"));
    EXPECT_FALSE(model.recipeIsModified());

    // The same recipe again changes no field; its options are still put in force for the shown video.
    model.selectRecipe(hd.id);
    EXPECT_EQ(spy.take(), "0 0 0 0 0 0 1");

    // Another folder: the recipe in use is now modified; the same folder again says nothing.
    model.setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp/elsewhere")));
    EXPECT_EQ(spy.take(), "0 0 0 0 1 + 0");
    EXPECT_TRUE(model.recipeIsModified());
    model.setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp/elsewhere")));
    EXPECT_EQ(spy.take(), "0 0 0 0 0 0 0");

    // A default recipe is published once; an equal assignment says nothing.
    model.setDefaultRecipeID(hd.id);
    model.setDefaultRecipeID(hd.id);
    EXPECT_EQ(spy.take(), "0 1 0 0 0 0 0");
}

TEST_F(RecipeSelectionModelTest, ChangesOfTheSavedListAreFollowedByTheRecipeInUse)
{
    RecipeSelectionModel model;
    DownloadRecipe hd = recipe(QStringLiteral("HD"), 720, QStringLiteral("/tmp/hd"));
    model.saveRecipe(hd);
    model.setDefaultRecipeID(hd.id);
    model.selectRecipe(hd.id);
    Signals spy(model);

    // Saving the recipe in use puts its new options in force.
    hd.options.maximumHeight = 1080;
    model.saveRecipe(hd);
    EXPECT_EQ(spy.take(), "1 0 0 1 0 + 1");
    EXPECT_EQ(model.downloadOptions().maximumHeight, 1080);
    EXPECT_FALSE(model.recipeIsModified());

    // Deleting it clears the default and the recipe in use and goes back to a custom download.
    model.deleteRecipe(hd);
    EXPECT_EQ(spy.take(), "1 1 1 1 0 + 1");
    EXPECT_TRUE(model.recipes().isEmpty());
    EXPECT_EQ(model.defaultRecipeID(), std::nullopt);
    EXPECT_EQ(model.selectedRecipe(), std::nullopt);
    EXPECT_EQ(model.downloadOptions(), RecipeOptions());
}

TEST_F(RecipeSelectionModelTest, AOneOffAdjustmentComesBackOnceWhenItEnds)
{
    RecipeSelectionModel model;
    const QUrl before = model.downloadDirectory();
    const DownloadRecipe adjusted = recipe(QStringLiteral("Once"), 480, QStringLiteral("/tmp/once"));
    Signals spy(model);

    model.applyOnce(adjusted);
    EXPECT_EQ(spy.take(), "0 0 0 1 1 0 1");
    ASSERT_TRUE(model.settingsBeforeOneOffAdjustment().has_value());
    EXPECT_EQ(model.settingsBeforeOneOffAdjustment()->directory, before);

    model.finishOneOffAdjustment();
    EXPECT_EQ(spy.take(), "0 0 0 1 1 0 1");
    EXPECT_EQ(model.downloadOptions(), RecipeOptions());
    EXPECT_EQ(model.downloadDirectory(), before);
    EXPECT_FALSE(model.settingsBeforeOneOffAdjustment().has_value());

    // Without an adjustment the end of one changes and says nothing.
    model.finishOneOffAdjustment();
    EXPECT_EQ(spy.take(), "0 0 0 0 0 0 0");
}

} // namespace
