// The Recipes page and the download page's recipe controls over a real AppModel (the fake engine and
// desktop of the model tests).
#include "ui/CoalescedRefresh.h"
#include "views/downloads/RecipeCard.h"
#include "views/downloads/RecipeDownloadControls.h"
#include "views/downloads/RecipeStarter.h"
#include "views/downloads/RecipesView.h"

#include "QueueTestSupport.h"
#include "model/AppModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using queuetest::waitUntil;

namespace {

// The page and the download controls share one recipe selection, so a change made through one must
// show up in the other after a refresh. The two counters record how often each view asked to move
// on: to the download page after using a recipe, or to managing recipes.
class RecipesViewTest : public queuetest::QueueFixture {
protected:
    void SetUp() override
    {
        // The base class has to run first, because both views are built on its model.
        QueueFixture::SetUp();
        // Forced on so that results do not depend on the motion setting of the machine running the
        // tests. It is cleared again on the way out because the settings object is shared.
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
        page = std::make_unique<RecipesView>(model->recipeSelection(), [this] { ++used; });
        controls = std::make_unique<RecipeDownloadControls>(model->recipeSelection(), [this] { ++managed; });
        page->resize(900, 800);
        page->show();
        controls->show();
    }
    // Takes things down in the reverse order of use: open editors first, then the views that hold
    // the model's recipe selection, and the base fixture last.
    void TearDown() override
    {
        // Looks through all top-level windows, because an editor may have been opened by the page
        // or by the controls, and a failed test can leave either one open.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<RecipeEditor*>(top))
                top->close();
        }
        controls.reset();
        page.reset();
        AccessibilitySettings::shared().clearForced();
        QueueFixture::TearDown();
    }

    // Lets the queued refreshes run.
    void settle()
    {
        // Model changes take effect at once, but cards, menu and badge are only redrawn by a
        // queued refresh. Flushing runs it now, so call this after changing the model and before
        // reading what a view shows.
        page->scheduler()->flush();
        controls->scheduler()->flush();
    }

    // Saves straight through the model, without an editor. The returned copy has the id of the
    // stored recipe, so tests can use it to find the card and to compare later states.
    DownloadRecipe addRecipe(const QString& name, const QString& folder = QStringLiteral("/srv/media/Clips"))
    {
        DownloadRecipe recipe;
        recipe.name = name;
        recipe.folderPath = folder;
        recipe.options.maximumHeight = 720;
        recipe.options.fileType = RecipeFileType::mp4;
        model->recipeSelection()->saveRecipe(recipe);
        settle();
        return recipe;
    }

    // Turns the menu into a list of strings that can be compared in one go. A separator without
    // text becomes a dash, one with text is a heading such as "Saved recipes" and keeps its words,
    // and a checked entry gets a tick, as in "Alpha ✓".
    QStringList menuTexts() const
    {
        QStringList texts;
        for (QAction* action : controls->menu()->actions()) {
            if (action->isSeparator() && action->text().isEmpty())
                texts << QStringLiteral("—");
            else
                texts << action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString());
        }
        return texts;
    }

    // Matches the bare entry text, without the tick that menuTexts adds. A missing entry is
    // recorded with ADD_FAILURE because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    QAction* menuAction(const QString& text) const
    {
        for (QAction* action : controls->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    std::unique_ptr<RecipesView> page;
    std::unique_ptr<RecipeDownloadControls> controls;
    int used = 0;
    int managed = 0;
};

TEST_F(RecipesViewTest, EmptyStateAndMenuWithoutRecipes)
{
    EXPECT_FALSE(page->emptyState()->isHidden());
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_EQ(page->starterButtons().size(), 3);
    // With no recipes stored the heading is left out too, and the tick sits on the custom
    // download.
    EXPECT_EQ(menuTexts(), (QStringList{"Custom download ✓", "—", "Adjust this download…", "Manage recipes…"}));
    EXPECT_FALSE(controls->showsBadge());
    menuAction(QStringLiteral("Manage recipes…"))->trigger();
    EXPECT_EQ(managed, 1);
}

TEST_F(RecipesViewTest, StarterCardsOpenTheEditorAndSaveNewRecipes)
{
    // Runs the same starter twice to show that each use makes a new recipe: the names are equal,
    // the ids differ.
    for (int round = 0; round < 2; ++round) {
        page->starterButtons().at(1)->click();
        RecipeEditor* editor = page->editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->state().draft.name, QStringLiteral("Small & light"));
        EXPECT_EQ(editor->state().draft.folderPath, model->recipeSelection()->downloadDirectoryPath());
        EXPECT_TRUE(editor->state().sizeEnabled);
        editor->confirm();
        // The page lets go of a closed editor only once events have run. Waiting here makes sure
        // the second round looks at a new editor and not the old one.
        ASSERT_TRUE(waitUntil([&] { return page->editor() == nullptr; }));
    }
    ASSERT_EQ(model->recipeSelection()->recipes().size(), 2);
    EXPECT_EQ(model->recipeSelection()->recipes()[0].name, model->recipeSelection()->recipes()[1].name);
    EXPECT_NE(model->recipeSelection()->recipes()[0].id, model->recipeSelection()->recipes()[1].id);
    EXPECT_EQ(model->recipeSelection()->recipes()[0].options.maximumMB, 100);

    // A cancelled starter stores nothing.
    page->starterButtons().at(2)->click();
    ASSERT_NE(page->editor(), nullptr);
    page->editor()->reject();
    settle();
    EXPECT_EQ(model->recipeSelection()->recipes().size(), 2);
    EXPECT_EQ(page->cards().size(), 2);
    EXPECT_TRUE(page->emptyState()->isHidden());
}

TEST_F(RecipesViewTest, NewRecipeStartsInTheDownloadFolder)
{
    page->newRecipeButton()->click();
    ASSERT_NE(page->editor(), nullptr);
    EXPECT_EQ(page->editor()->state().draft.name, QStringLiteral("New recipe"));
    EXPECT_EQ(page->editor()->state().draft.symbol, QStringLiteral("slider.horizontal.3"));
    EXPECT_EQ(page->editor()->state().draft.folderPath, model->recipeSelection()->downloadDirectoryPath());
    // Clicks again while the first editor is still open.
    page->newRecipeButton()->click();
    int open = 0;
    // Counts the windows themselves, since page->editor() returns a single pointer and could not
    // reveal a second editor.
    for (QWidget* top : QApplication::topLevelWidgets())
        open += top->isVisible() && qobject_cast<RecipeEditor*>(top) ? 1 : 0;
    EXPECT_EQ(open, 1) << "one editor at a time";
}

TEST_F(RecipesViewTest, DefaultDuplicateAndDelete)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("Alpha"));
    const DownloadRecipe b = addRecipe(QStringLiteral("Beta"));
    // The card pointers are kept across several refreshes on purpose: they are used again below,
    // and one is compared to show that a refresh reuses the widgets.
    RecipeCard* cardA = page->card(a.id);
    RecipeCard* cardB = page->card(b.id);
    ASSERT_NE(cardA, nullptr);

    // The same action works as a toggle. It makes this card the default, and on the card that
    // already is the default it removes the mark, which leaves no default at all.
    cardA->defaultAction()->trigger();
    settle();
    EXPECT_EQ(model->recipeSelection()->defaultRecipeID(), a.id);
    EXPECT_TRUE(cardA->showsDefaultMark());
    EXPECT_EQ(cardA->defaultAction()->text(), QStringLiteral("Remove default"));
    cardB->defaultAction()->trigger();
    settle();
    EXPECT_EQ(model->recipeSelection()->defaultRecipeID(), b.id);
    EXPECT_FALSE(cardA->showsDefaultMark()) << "the mark moves";
    EXPECT_TRUE(cardB->showsDefaultMark());
    EXPECT_EQ(model->recipeSelection()->selectedRecipeID(), std::nullopt) << "making a default does not put it to use";
    cardB->defaultAction()->trigger();
    settle();
    EXPECT_EQ(model->recipeSelection()->defaultRecipeID(), std::nullopt);
    EXPECT_FALSE(cardB->showsDefaultMark());

    cardA->duplicateAction()->trigger();
    settle();
    ASSERT_EQ(page->cards().size(), 3);
    // A copy goes to the end of the list, after Beta, not next to the recipe it was made from.
    EXPECT_EQ(page->cards().at(2)->recipe().name, QStringLiteral("Alpha copy"));
    EXPECT_EQ(page->card(a.id), cardA) << "existing cards keep their widget";

    // Deleting the default recipe that is also in use.
    cardA->defaultAction()->trigger();
    // Alpha is now both the default and the recipe in use, so deleting it has to clear two
    // separate ids.
    cardA->useButton()->click();
    settle();
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha"));
    // The card goes away with its recipe, so from here on it is looked up by id and the old
    // pointer is not used again.
    cardA->deleteAction()->trigger();
    settle();
    EXPECT_EQ(model->recipeSelection()->defaultRecipeID(), std::nullopt);
    EXPECT_EQ(model->recipeSelection()->selectedRecipeID(), std::nullopt);
    EXPECT_FALSE(controls->showsBadge());
    // The first entry is the custom download, which takes the tick back once no recipe is
    // selected.
    EXPECT_TRUE(menuTexts().first().endsWith(QStringLiteral("✓")));
    EXPECT_EQ(page->card(a.id), nullptr);
    EXPECT_EQ(page->cards().size(), 2);
}

TEST_F(RecipesViewTest, UseRecipeSelectsItAndLeadsToTheDownloadPage)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("Alpha"), QStringLiteral("/srv/media/Clips"));
    page->card(a.id)->useButton()->click();
    // The callback, the selected id and the folder are checked before any refresh, because the
    // click sets them directly. Only the menu and the badge have to wait for settle.
    EXPECT_EQ(used, 1);
    EXPECT_EQ(model->recipeSelection()->selectedRecipeID(), a.id);
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/srv/media/Clips"));
    settle();
    EXPECT_EQ(menuTexts(), (QStringList{"Custom download", "Saved recipes", "Alpha ✓", "—", "Adjust this download…",
                                        "Manage recipes…"}));
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha"));
    EXPECT_EQ(controls->badge()->accessibleName(), QStringLiteral("Selected recipe: Alpha"));
}

TEST_F(RecipesViewTest, EditingTheRecipeInUseKeepsTheCardAndAppliesTheChange)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("Alpha"));
    model->recipeSelection()->selectRecipe(a.id);
    settle();
    RecipeCard* card = page->card(a.id);
    card->editAction()->trigger();
    ASSERT_NE(page->editor(), nullptr);
    // The draft equals the stored recipe, id included. That is why confirming replaces the recipe
    // and the list still has one entry.
    EXPECT_EQ(page->editor()->state().draft, a);
    // Clears the name first, because the typed characters are added to what the field already
    // holds.
    page->editor()->nameField()->setText(QString());
    QTest::keyClicks(page->editor()->nameField(), QStringLiteral("Alpha HD"));
    page->editor()->confirm();
    settle();
    // Compares pointers: the existing card is updated in place, not replaced by a new one.
    EXPECT_EQ(page->card(a.id), card);
    EXPECT_EQ(card->recipe().name, QStringLiteral("Alpha HD"));
    EXPECT_EQ(model->recipeSelection()->recipes().size(), 1);
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha HD"));
}

TEST_F(RecipesViewTest, ManyModelChangesInOneTurnRefreshOnce)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("Alpha"));
    // Saving Alpha ended with a flush, so nothing is pending and these counts are a clean starting
    // point.
    const int pageBefore = page->scheduler()->refreshCount();
    const int controlsBefore = controls->scheduler()->refreshCount();
    // Selecting a recipe changes the recipe in use, the options and the folder; a default and a save follow.
    model->recipeSelection()->selectRecipe(a.id);
    model->recipeSelection()->setDefaultRecipeID(a.id);
    model->recipeSelection()->saveRecipe(a);
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    EXPECT_TRUE(page->scheduler()->isPending());
    // Waits for the queued refresh to run by itself. Calling settle would force it and would not
    // show that four model calls in a row lead to a single refresh in each view.
    ASSERT_TRUE(waitUntil([&] { return !page->scheduler()->isPending() && !controls->scheduler()->isPending(); }));
    EXPECT_EQ(page->scheduler()->refreshCount(), pageBefore + 1);
    EXPECT_EQ(controls->scheduler()->refreshCount(), controlsBefore + 1);
    // The folder was changed last, to /tmp, which differs from the recipe's own /srv/media/Clips.
    // One late refresh still has to show that final state.
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha · modified"));
}

TEST_F(RecipesViewTest, ModifiedMarkerFollowsThePageFolderAndOptions)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("Alpha"));
    model->recipeSelection()->selectRecipe(a.id);
    settle();
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha"));
    model->recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(QStringLiteral("/srv/elsewhere")));
    settle();
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha · modified"));
    EXPECT_EQ(controls->badge()->accessibleName(), QStringLiteral("Selected recipe: Alpha, modified"));
    // The tooltip ends with the last part of the folder's path: /srv/elsewhere gives "elsewhere".
    EXPECT_TRUE(controls->menuButton()->toolTip().endsWith(QStringLiteral(" · elsewhere")));
    // Choosing the recipe that is already selected is not ignored. It applies the recipe afresh,
    // which brings back its folder and removes the marker.
    menuAction(QStringLiteral("Alpha"))->trigger();
    settle();
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha"));
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), a.folderPath);
}

TEST_F(RecipesViewTest, TwoAdjustmentsThenADownloadRestoreTheFirstSnapshot)
{
    const DownloadRecipe a = addRecipe(QStringLiteral("Alpha"));
    model->recipeSelection()->selectRecipe(a.id);
    // A download needs an analyzed video, so the fake engine gets its answer before the link is
    // analyzed.
    engine->setAnalysisResult(queuetest::youtubeVideo());
    model->analysis()->setLinkText(queuetest::youtubeLink().toString());
    model->analysis()->analyze(false);
    ASSERT_TRUE(waitUntil([&] { return model->analysis()->video().has_value() && !model->analysis()->isAnalyzing(); }));
    settle();

    // First adjustment: best quality, another folder.
    menuAction(QStringLiteral("Adjust this download…"))->trigger();
    RecipeEditor* editor = controls->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isTemporary());
    EXPECT_EQ(editor->state().draft.name, QStringLiteral("Alpha"));
    EXPECT_NE(editor->state().draft.id, a.id) << "the adjustment is never stored";
    // The answer has to be in place before the panel is opened, because the fake returns it
    // straight away.
    desktop->nextFolder = QStringLiteral("/srv/once");
    editor->chooseFolder();
    editor->confirm();
    settle();
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/srv/once"));
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha · modified"));
    ASSERT_TRUE(waitUntil([&] { return controls->editor() == nullptr; }));

    // Second adjustment starts from what the page holds now.
    editor = controls->adjust();
    // The first adjustment is still in force, so the second editor opens with /srv/once and not
    // with the recipe's folder.
    EXPECT_EQ(editor->state().draft.folderPath, QStringLiteral("/srv/once"));
    desktop->nextFolder = QStringLiteral("/srv/twice");
    editor->chooseFolder();
    editor->confirm();
    settle();
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), QStringLiteral("/srv/twice"));

    ASSERT_TRUE(model->canDownload());
    model->enqueueDownload();
    settle();
    EXPECT_EQ(model->queue()->jobs().size(), 1);
    // The job keeps the adjusted folder even though the page goes back to the recipe's folder
    // straight after queuing.
    EXPECT_EQ(model->queue()->jobs().at(0).destination, QStringLiteral("/srv/twice"));
    // The state to return to is taken before the first adjustment and not again before the second.
    // If it were, the page would end up at /srv/once instead of Alpha's folder.
    EXPECT_EQ(model->recipeSelection()->downloadDirectoryPath(), a.folderPath)
        << "the folder from before the first adjustment";
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Alpha"));
    // Comparing the whole list shows both that neither adjustment was stored and that Alpha itself
    // was not altered.
    EXPECT_EQ(model->recipeSelection()->recipes(), QList<DownloadRecipe>{a});
}

TEST_F(RecipesViewTest, AdjustmentWithoutARecipeIsACustomDownload)
{
    // With no recipe selected, the draft is put together from the page's current folder and
    // options under a generic name and icon.
    const DownloadRecipe adjustment = controls->adjustmentRecipe();
    EXPECT_EQ(adjustment.name, QStringLiteral("Custom download"));
    EXPECT_EQ(adjustment.symbol, QStringLiteral("slider.horizontal.3"));
    EXPECT_EQ(adjustment.folderPath, model->recipeSelection()->downloadDirectoryPath());
    EXPECT_EQ(adjustment.options, model->recipeSelection()->downloadOptions());
}

// Both functions are static and work from the recipe alone, so no fixture or model is needed.
TEST(RecipesViewSummaryTest, CardSummaryAndSizeLine)
{
    const struct {
        qint64 height;
        RecipeFileType type;
        const char* folder;
        std::optional<qint64> cap;
        const char* summary;
        const char* size;
    } cases[] = {
        {1080, RecipeFileType::mp3, "/home/someone/Music", std::nullopt, "Audio · MP3 · Music", "No size limit"},
        {0, RecipeFileType::original, "/home/someone/Videos/", 0, "Best quality · Original · Videos", "No size limit"},
        {720, RecipeFileType::mp4, "/srv/Clips", 100, "Up to 720p · MP4 · Clips", "100 MB max"},
        {720, RecipeFileType::mp4, "/srv/Clips", 1'000'001, "Up to 720p · MP4 · Clips", "No size limit"},
        {2160, RecipeFileType::mp4, "/", 1'000'000, "Up to 2160p · MP4 · /", "1 TB max"},
    };
    // MP3 ignores the height and reads "Audio", and a height of 0 reads "Best quality". The folder
    // is shown by its last part, with a trailing slash ignored, while the root stays "/". Caps of
    // 0 and 1,000,001 are out of range and read as no limit. Units are decimal, so 1,000,000 MB is
    // shown as 1 TB.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        DownloadRecipe recipe;
        recipe.options.maximumHeight = c.height;
        recipe.options.fileType = c.type;
        recipe.options.maximumMB = c.cap;
        recipe.folderPath = QString::fromUtf8(c.folder);
        EXPECT_EQ(RecipesView::summary(recipe), QString::fromUtf8(c.summary));
        EXPECT_EQ(RecipesView::sizeLine(recipe), QString::fromUtf8(c.size));
    }
}

TEST(RecipeStarterTest, StartersBuildNewRecipes)
{
    const DownloadRecipe everyday = recipestarters::recipe(RecipeStarter::everyday, QStringLiteral("/d"));
    EXPECT_EQ(everyday.name, QStringLiteral("Everyday"));
    EXPECT_EQ(everyday.symbol, QStringLiteral("film"));
    EXPECT_EQ(everyday.options.maximumHeight, 1080);
    EXPECT_EQ(everyday.options.fileType, RecipeFileType::mp4);
    const DownloadRecipe audio = recipestarters::recipe(RecipeStarter::audio, QStringLiteral("/d"));
    EXPECT_EQ(audio.options.fileType, RecipeFileType::mp3);
    EXPECT_EQ(audio.options.maximumMB, std::nullopt);
    // Each call makes a new id, even for the same starter and folder, so using a starter twice
    // cannot overwrite the first recipe.
    EXPECT_NE(recipestarters::recipe(RecipeStarter::audio, QStringLiteral("/d")).id, audio.id);
}

} // namespace

namespace {

TEST_F(RecipesViewTest, EveryControlIsNamedForAssistiveTechnology)
{
    // A stored and selected recipe brings up the card and the badge, so their buttons are checked
    // as well.
    addRecipe(QStringLiteral("Alpha"));
    model->recipeSelection()->selectRecipe(model->recipeSelection()->recipes().first().id);
    settle();
    QList<QWidget*> roots{page.get(), controls.get()};
    for (QWidget* root : roots) {
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
            // Buttons hidden in this state are skipped, since a user cannot reach them.
            if (!button->isVisibleTo(root))
                continue;
            EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
        }
    }
    EXPECT_EQ(controls->menuButton()->accessibleName(), QStringLiteral("Select a download recipe"));
    // Takes the first tool button found inside the card, so this relies on the options button
    // being that one.
    EXPECT_EQ(page->card(model->recipeSelection()->recipes().first().id)->findChild<QToolButton*>()->toolTip(),
              QStringLiteral("Recipe options"));
}

} // namespace

namespace {

// Qt reads a single "&" in a menu title as a mnemonic marker and drops it; a recipe's name must show and be
// announced in the Recipes menu exactly as the user wrote it.
TEST_F(RecipesViewTest, RecipeNamesWithAmpersandsShowInTheMenuAsWritten)
{
    // Covers an ampersand between spaces, doubled, leading, trailing and repeated without spaces.
    // The doubled one matters because Qt draws "&&" as one "&": a name that already holds two
    // needs four in the menu title to show as two.
    const QStringList names{QStringLiteral("Small & light"), QStringLiteral("Tom && Jerry"), QStringLiteral("&Leading"),
                            QStringLiteral("Trailing&"), QStringLiteral("R&B&Soul")};
    for (const QString& name : names)
        addRecipe(name);
    QMenu* menu = controls->menu();
    QAccessibleInterface* menuElement = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(menuElement, nullptr);
    for (const DownloadRecipe& recipe : model->recipeSelection()->recipes()) {
        QAction* entry = nullptr;
        int index = -1;
        // Finds the entry by the recipe id stored in its data, because its text may be escaped and
        // need not equal the name. Entries without an id give a null one, which matches no recipe.
        for (int i = 0; i < menu->actions().size(); ++i) {
            if (menu->actions().at(i)->data().toUuid() == recipe.id) {
                entry = menu->actions().at(i);
                index = i;
            }
        }
        ASSERT_NE(entry, nullptr) << recipe.name.toStdString();
        // iconText is Qt's reading of the title without its mnemonic markers: the text the menu draws.
        EXPECT_EQ(entry->iconText().toStdString(), recipe.name.toStdString());
        // The accessible children of a menu follow its actions, separators included, so the
        // position found above is valid here too.
        QAccessibleInterface* item = menuElement->child(index);
        ASSERT_NE(item, nullptr) << recipe.name.toStdString();
        EXPECT_EQ(item->text(QAccessible::Name).toStdString(), recipe.name.toStdString());
        // Triggering each entry shows that the selection goes by id and does not depend on how the
        // name is written.
        entry->trigger();
        EXPECT_EQ(model->recipeSelection()->selectedRecipeID(), recipe.id) << recipe.name.toStdString();
    }
}

TEST_F(RecipesViewTest, PageScrollsOnlyWhenItsContentIsTaller)
{
    page->resize(640, 700);
    // Lets the resize and any queued refresh reach the layout, since the scroll range is only
    // right after that.
    QApplication::processEvents();
    auto* scroll = page->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means there is nothing to scroll. The heights are printed on failure to show
    // whether the content or the visible area is off.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
        << scroll->widget()->height() << " " << scroll->widget()->minimumSizeHint().height() << " "
        << scroll->widget()->sizeHint().height() << " " << scroll->viewport()->height();
    addRecipe(QStringLiteral("Alpha"));
    QApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0)
        << scroll->widget()->height() << " " << scroll->widget()->minimumSizeHint().height() << " "
        << scroll->widget()->sizeHint().height() << " " << scroll->viewport()->height();

    // Narrow: one column, cards one under another, and the page scrolls to reach them all.
    addRecipe(QStringLiteral("Beta"));
    addRecipe(QStringLiteral("Gamma"));
    page->resize(420, 500);
    QApplication::processEvents();
    const QList<RecipeCard*> cards = page->cards();
    ASSERT_EQ(cards.size(), 3);
    for (int i = 1; i < cards.size(); ++i) {
        // The same left edge and a growing top edge together mean a single column, with no card
        // placed beside another.
        EXPECT_EQ(cards[i]->x(), cards[0]->x());
        EXPECT_GE(cards[i]->y(), cards[i - 1]->geometry().bottom());
    }
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Translates the bottom edge of the last card into the coordinates of the scrolled content.
    // The content has to be at least that tall, or the end of the card could not be scrolled into
    // view.
    EXPECT_GE(scroll->widget()->height(), cards.last()->mapTo(scroll->widget(), QPoint(0, cards.last()->height())).y());
}

} // namespace
