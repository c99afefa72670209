// The transcript page and its help panel inside the real window.
#include "PagesTestSupport.h"

#include "app/ContentView.h"
#include "app/VantleApp.h"
#include "model/AppModel.h"
#include "ui/SecondaryButton.h"
#include "views/signin/YouTubeSessionSettings.h"
#include "views/transcript/TranscriptHelpView.h"
#include "views/transcript/TranscriptView.h"

#include <QTest>

using queuetest::waitUntil;

namespace {

class TranscriptWiringTest : public pagestest::PageFixture {
protected:
    // The onboarding flag goes into the settings before makeApp() runs, so the app is built with
    // onboarding already marked complete.
    void SetUp() override
    {
        PageFixture::SetUp();
        settings().setValue(QStringLiteral("hasCompletedOnboarding"), true);
        app = makeApp();
    }
    void TearDown() override
    {
        // The app goes first, while what PageFixture set up for it still stands; left to the
        // member's destructor, it would outlive the base TearDown().
        app.reset();
        PageFixture::TearDown();
    }
    std::unique_ptr<VantleApp> app;
};

} // namespace

TEST_F(TranscriptWiringTest, TranscriptSectionShowsThePageAndTheHelpPanel)
{
    ContentView* view = app->contentView();
    view->setSection(WorkspacePage::transcript());
    // findChild() searches descendants and not the object itself, so the cast below covers a page
    // that is the TranscriptView.
    auto* page = view->currentPage()->findChild<TranscriptView*>();
    if (!page)
        page = qobject_cast<TranscriptView*>(view->currentPage());
    ASSERT_NE(page, nullptr);
    const bool helpShown = qobject_cast<TranscriptHelpView*>(view->currentDetail()) ||
                           view->currentDetail()->findChild<TranscriptHelpView*>();
    EXPECT_TRUE(helpShown);

    // The hero's button opens the YouTube sign-in settings in a sheet over the page; the page stays.
    SecondaryButton* signIn = nullptr;
    // There is no break, so the last button with this text wins; a missing one leaves signIn null.
    for (SecondaryButton* button : page->findChildren<SecondaryButton*>()) {
        if (button->text() == QStringLiteral("YouTube sign-in"))
            signIn = button;
    }
    ASSERT_NE(signIn, nullptr);
    signIn->click();
    // The sheet is polled for, and its pointer is tested before isVisible() because it may still
    // be null.
    EXPECT_TRUE(waitUntil([&] { return page->signInSheet() && page->signInSheet()->isVisible(); }));
    ASSERT_NE(page->signInSheet(), nullptr);
    EXPECT_NE(page->signInSheet()->findChild<YouTubeSessionSettings*>(), nullptr);
    EXPECT_EQ(view->shownPage(), WorkspacePage::transcript());
    page->signInSheet()->close();
}
