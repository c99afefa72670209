// The settings page and the About panel inside the real window (VantleApp with the queue fakes).
#include "PagesTestSupport.h"

#include "app/AppUpdateController.h"
#include "app/ContentView.h"
#include "app/DetailPanelFrame.h"
#include "app/OnboardingView.h"
#include "app/VantleApp.h"
#include "model/AppModel.h"
#include "pages/AboutPanel.h"
#include "pages/ConverterPage.h"
#include "pages/DownloadPage.h"
#include "pages/PageKit.h"
#include "pages/SegmentedSwitch.h"
#include "pages/SettingsPage.h"
#include "ui/CoalescedRefresh.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "views/downloads/RecipeCard.h"
#include "views/downloads/RecipeDownloadControls.h"
#include "views/downloads/RecipesView.h"

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using queuetest::waitUntil;

namespace {

// Runs the tests in a complete application window. The app builds its own model on the fixture's
// engine and clock, so the tests go through app->model() and not the fixture's model, while the
// settings store and the desktop fake are shared.
class SettingsPageTest : public pagestest::PageFixture {
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        // Stored before the app is created, so the window starts as it does for a user who has
        // finished onboarding and the settings page can be opened straight away.
        settings().setValue(QStringLiteral("hasCompletedOnboarding"), true);
        app = makeApp();
        view()->setSection(WorkspacePage::settings());
    }
    void TearDown() override
    {
        // The app goes first because it works on the fixture's engine and clock.
        app.reset();
        Theme::shared().setDark(false);
        PageFixture::TearDown();
    }
    ContentView* view() const { return app->contentView(); }
    // Looks the page up at each call, so it stays correct after a test has replaced the app or
    // changed the section. A wrong page is reported, but null is still returned: ASSERT macros
    // cannot be used in a function with a return value.
    SettingsPage* page() const
    {
        auto* page = qobject_cast<SettingsPage*>(view()->currentPage());
        EXPECT_NE(page, nullptr);
        return page;
    }
    QString stored(const char* key) { return settings().value(QString::fromLatin1(key)).toString(); }

    std::unique_ptr<VantleApp> app;
};

} // namespace

// Checks the switch at three levels: the stored key, the shared theme and the application's
// palette. It then repeats the reading side with a second app.
TEST_F(SettingsPageTest, AppearanceSwitchRecolorsTheWindowAtOnceAndPersists)
{
    EXPECT_EQ(page()->appearanceSwitch()->current(), 0);
    page()->appearanceSwitch()->segment(1)->click();
    EXPECT_EQ(stored("appearance"), QStringLiteral("dark"));
    EXPECT_TRUE(Theme::shared().isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::palette(true).color(QPalette::Window));

    // A new window (a restart) starts dark and shows "Dark".
    app.reset();
    // The theme is shared by the whole process and would stay dark after the first app is gone.
    // Resetting it means that only the stored setting can make the second window dark.
    Theme::shared().setDark(false);
    app = makeApp();
    view()->setSection(WorkspacePage::settings());
    EXPECT_TRUE(Theme::shared().isDark());
    EXPECT_EQ(page()->appearanceSwitch()->current(), 1);

    page()->appearanceSwitch()->segment(0)->click();
    EXPECT_EQ(stored("appearance"), QStringLiteral("light"));
    EXPECT_FALSE(Theme::shared().isDark());
}

TEST_F(SettingsPageTest, QuickDownloadSwitchWritesItsKey)
{
    QCheckBox* toggle = page()->quickDownloadSwitch();
    // Linux screens have no notch: the text names the top of the screen.
    EXPECT_EQ(toggle->text(), QStringLiteral("Show copied YouTube links at the top of the screen"));
    EXPECT_TRUE(toggle->isChecked()) << "absent counts as on";
    toggle->click();
    const QVariant off = settings().value(QStringLiteral("youtubeNotchPreviewEnabled"));
    // The type is checked as well as the value, because toBool() would also accept a stored string
    // or number.
    EXPECT_EQ(off.typeId(), QMetaType::Bool);
    EXPECT_FALSE(off.toBool());
    toggle->click();
    EXPECT_TRUE(settings().value(QStringLiteral("youtubeNotchPreviewEnabled")).toBool());
    // A value written elsewhere shows at once.
    settings().setValue(QStringLiteral("youtubeNotchPreviewEnabled"), false);
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(SettingsPageTest, ShowOnboardingOpensTheSheetAndLeavesTheStoredFlag)
{
    app->show();
    page()->showOnboardingButton()->click();
    ASSERT_TRUE(page()->isWelcomeShown());
    QDialog* sheet = page()->welcomeSheet();
    EXPECT_EQ(sheet->size(), QSize(600, 610));
    auto* onboarding = sheet->findChild<OnboardingView*>();
    ASSERT_NE(onboarding, nullptr);
    onboarding->continueButton()->click();
    // The sheet may close after the click has returned, so the test waits for it before looking at
    // the flag and the page behind it.
    EXPECT_TRUE(waitUntil([&] { return !page()->isWelcomeShown(); }));
    EXPECT_TRUE(settings().value(QStringLiteral("hasCompletedOnboarding")).toBool());
    EXPECT_EQ(view()->shownPage(), WorkspacePage::settings());
    EXPECT_NE(app->contentView(), nullptr) << "the window's root stays the main content";
}

TEST_F(SettingsPageTest, DownloadFolderRowUsesTheModelsPanel)
{
    const QString folder = m_dir.filePath(QStringLiteral("Saved Videos"));
    QDir().mkpath(folder);
    // The desktop fake answers the next folder panel with this value; an empty optional, as used
    // below, stands for a cancelled panel.
    desktop->nextFolder = folder;
    page()->changeFolderButton()->click();
    EXPECT_EQ(app->model()->recipeSelection()->downloadDirectoryPath(), folder);
    // The model keeps the path with forward slashes while the page shows the platform's form, so
    // the expected text is converted.
    EXPECT_EQ(page()->folderText(), QDir::toNativeSeparators(folder));
    // A cancelled panel changes nothing.
    desktop->nextFolder.reset();
    page()->changeFolderButton()->click();
    EXPECT_EQ(page()->folderText(), QDir::toNativeSeparators(folder));
}

TEST_F(SettingsPageTest, ConfigureBrowserExpandsAndScrollsTheSignInGroupAndReturnLeadsToDownloads)
{
    // The window is small enough that the page overflows. Without a scroll range the bar would
    // stay at 0 and the check for a value above 0 would fail.
    app->window()->resize(940, 610);
    app->show();
    // Scroll positions depend on a finished layout, so the window has to be on screen before the
    // button is used.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
    EXPECT_FALSE(page()->isYouTubeSettingsExpanded());
    page()->findChild<QAbstractButton*>(QStringLiteral("manageYouTubeSignIn"))->click();
    EXPECT_TRUE(page()->isYouTubeSettingsExpanded());
    QScrollBar* bar = page()->scrollArea()->verticalScrollBar();
    const int target = page()->youTubeSettingsGroup()->mapTo(page()->scrollArea()->widget(), QPoint()).y();
    EXPECT_GT(bar->value(), 0);
    // The group should reach the top of the view, but a scroll bar stops at its maximum: with a
    // target of 900 and a maximum of 700, the value is 700.
    EXPECT_EQ(bar->value(), qMin(target, bar->maximum()));
    EXPECT_FALSE(page()->otherWorkIsRunning());

    // The sign-in settings' return button shows once a browser is chosen.
    settings().setValue(QStringLiteral("youtubeSessionSource"), QStringLiteral("firefox"));
    // Gives the page a chance to react to the new setting before the button is looked up.
    QCoreApplication::processEvents();
    auto* back = page()->findChild<SecondaryButton*>(QStringLiteral("returnButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("Back to downloads"));
    back->click();
    EXPECT_EQ(view()->shownPage(), WorkspacePage::download());
    EXPECT_NE(qobject_cast<DownloadPage*>(view()->currentPage()), nullptr);
    // The group stays as the user left it.
    view()->setSection(WorkspacePage::settings());
    EXPECT_TRUE(page()->isYouTubeSettingsExpanded());
}

TEST_F(SettingsPageTest, AboutPanelShowsTheVersionAndTheMakersLink)
{
    auto* about = qobject_cast<AboutPanel*>(view()->currentDetail());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->versionLabel()->text(), app->updates()->versionLabel());
    EXPECT_TRUE(AboutPanel::makerUrl().isValid());
    EXPECT_EQ(AboutPanel::makerUrl().scheme(), QStringLiteral("https"));

    // "Visit Tessary" reads as a link (drawn in the accent colour) and starts at the column's edge.
    auto* link = about->findChild<QPushButton*>(QStringLiteral("visitMaker"));
    ASSERT_NE(link, nullptr);
    // Both positions are mapped into the panel, so they can be compared even if the link and the
    // label have different parents.
    EXPECT_EQ(link->mapTo(about, QPoint()).x(), about->versionLabel()->mapTo(about, QPoint()).x());
    const QImage picture = link->grab().toImage();
    const QColor accent = Theme::shared().blue();
    bool drawnInAccent = false;
    for (int y = 0; y < picture.height() && !drawnInAccent; ++y) {
        for (int x = 0; x < picture.width() && !drawnInAccent; ++x) {
            const QColor c = picture.pixelColor(x, y);
            // A difference of less than 40 in each channel allows for the smoothed edges of text.
            // Blue must also exceed red by more than 60, which rules out grey: a pixel of (120,
            // 120, 130) fails because 130 is not above 180.
            drawnInAccent = qAbs(c.red() - accent.red()) < 40 && qAbs(c.green() - accent.green()) < 40 &&
                            qAbs(c.blue() - accent.blue()) < 40 && c.blue() > c.red() + 60;
        }
    }
    EXPECT_TRUE(drawnInAccent);
}

TEST_F(SettingsPageTest, WindowRoutesThePagesAndPanels)
{
    view()->setSection(WorkspacePage::converter());
    // The converter page sits inside the section's widget, so it is searched for among the
    // children instead of casting the current page itself.
    EXPECT_NE(view()->currentPage()->findChild<ConverterPage*>(), nullptr);
    EXPECT_TRUE(view()->converterOptionsPanel()->isBarVisible());
    view()->setSection(WorkspacePage::download());
    EXPECT_FALSE(view()->qualityPanel()->isBarVisible()) << "the Download bar waits for an analysed video";
}

// Follows a recipe from the model to its card, through the card's button to the download page, and
// on to the badge there.
TEST_F(SettingsPageTest, UseRecipeOnTheRecipesPageShowsTheDownloadPageWithTheRecipeInUse)
{
    DownloadRecipe recipe;
    recipe.name = QStringLiteral("Everyday");
    recipe.folderPath = QStringLiteral("/srv/media/Clips");
    app->model()->recipeSelection()->saveRecipe(recipe);
    view()->setSection(WorkspacePage::recipes());
    auto* recipes = qobject_cast<RecipesView*>(view()->currentPage());
    ASSERT_NE(recipes, nullptr);
    // The page gathers its refreshes and runs them later. Flushing runs the pending one now, so
    // the card for the saved recipe exists before it is looked up.
    recipes->scheduler()->flush();
    ASSERT_NE(recipes->card(recipe.id), nullptr);
    recipes->card(recipe.id)->useButton()->click();
    EXPECT_EQ(view()->section(), WorkspacePage::download());
    EXPECT_EQ(app->model()->recipeSelection()->selectedRecipeID(), recipe.id);
    auto* controls = view()->currentPage()->findChild<RecipeDownloadControls*>();
    ASSERT_NE(controls, nullptr);
    // The controls on the download page delay their refresh in the same way, and the badge would
    // otherwise be read too early.
    controls->scheduler()->flush();
    EXPECT_EQ(controls->badgeText(), QStringLiteral("Everyday"));
}
