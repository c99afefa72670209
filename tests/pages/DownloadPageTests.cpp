// The download page's layouts, link section and status line over a real model.
#include "PagesTestSupport.h"

#include "engine/common/DownloadError.h"
#include "model/AppModel.h"
#include "pages/DownloadPage.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using modeltest::waitUntil;

namespace {

// Analyses block in the fake engine until the test answers them, so the analysing states can be seen.
class DownloadPageTest : public modeltest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Forced before the page is built, so the states checked here do not depend on running
        // animations or on the machine's own setting.
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
        // The model and the tests share the engine and the clock, so a test can answer the model's
        // calls and decide what time it is.
        model = std::make_unique<AppModel>(AppModel::Dependencies{engine, clock});
        page = std::make_unique<DownloadPage>(model.get(), log.recorder());
        page->resize(820, 700);
    }
    void TearDown() override
    {
        // The page works on the model through a plain pointer, so it goes first. Then each engine
        // call gets an answer, so that no analysis is still blocked when the model is destroyed.
        // The forced setting is shared by the process and would otherwise carry over into the next
        // test.
        page.reset();
        for (int i = 0; i < engine->callCount(); ++i)
            engine->succeed(i, VideoInfo{});
        SettingsFixture::TearDown();
        model.reset();
        AccessibilitySettings::shared().clearForced();
    }

    // Looks a widget up by object name and type. A wrong name or type is reported with the name,
    // but callers use the result at once, so both have to match the page.
    template <typename T> T* find(const char* name) const
    {
        T* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Most tests never show the page, and then isVisible would be false for every widget. isHidden
    // tells whether the widget itself is hidden, whatever its parents are.
    bool shown(const char* name) const { return !find<QWidget>(name)->isHidden(); }

    // The site is filled in for the summary, while no duration is given; the layout test relies on
    // both.
    VideoInfo video() const
    {
        VideoInfo info =
            modeltest::video(QStringLiteral("A video"), {modeltest::format(QStringLiteral("22"), 720, 1000)}, {});
        info.site = QStringLiteral("youtube");
        return info;
    }

    // Types a link into the field as a user would.
    void type(const QString& text) { page->linkField()->editor()->setPlainText(text); }

    std::shared_ptr<modeltest::FakeEngine> engine = std::make_shared<modeltest::FakeEngine>();
    std::shared_ptr<modeltest::ManualClock> clock = std::make_shared<modeltest::ManualClock>();
    std::unique_ptr<AppModel> model;
    pagestest::PageLog log;
    // Declared after the model and the log it uses, so it is also destroyed before them.
    std::unique_ptr<DownloadPage> page;
};

} // namespace

TEST_F(DownloadPageTest, LayoutStatusLineAndAnalyzeButtonFollowTheModel)
{
    // No video, no jobs, not analysing.
    EXPECT_FALSE(page->isLoadedLayout());
    EXPECT_EQ(page->statusForm(), QStringLiteral("empty"));
    EXPECT_TRUE(page->analyzeButton()->isEnabled());
    EXPECT_EQ(page->analyzeButton()->text(), QStringLiteral("Analyze"));
    EXPECT_TRUE(shown("supportedSitesHint"));
    EXPECT_FALSE(shown("queueSection"));
    EXPECT_EQ(page->headingSubtitle(), QStringLiteral("Save video or audio from a link."));
    EXPECT_FALSE(page->hasElapsedTimer());
    // Checked again at the end of the test: the line keeps this height through its forms, so the
    // content below it does not jump.
    EXPECT_EQ(find<QWidget>("statusLine")->height(), 26);

    // No video, analysing: still the empty layout, with the elapsed line and Cancel.
    type(QStringLiteral("https://example.com/v/1"));
    // Typing alone already reaches the model, before the button is pressed.
    EXPECT_EQ(model->analysis()->linkText(), QStringLiteral("https://example.com/v/1"));
    page->analyzeButton()->click();
    // The engine is called from another thread, so the call has to be awaited. It then stays open,
    // which holds the page in its analysing state for the checks below.
    ASSERT_TRUE(engine->waitForCalls(1));
    EXPECT_FALSE(page->isLoadedLayout());
    EXPECT_EQ(page->statusForm(), QStringLiteral("analyzing"));
    EXPECT_FALSE(page->analyzeButton()->isEnabled());
    EXPECT_EQ(page->analyzeButton()->text(), QStringLiteral("Analyzing"));
    EXPECT_TRUE(page->analyzeButton()->isBusy());
    EXPECT_TRUE(page->hasElapsedTimer());
    EXPECT_TRUE(shown("supportedSitesHint"));

    // Video set, not analysing: loaded, "Refresh details", no timer.
    engine->succeed(0, video());
    // The answer arrives later than `succeed` returns. The video is asserted next, because an
    // analysis that failed would end this wait as well.
    ASSERT_TRUE(waitUntil([&] { return !model->analysis()->isAnalyzing(); }));
    ASSERT_TRUE(model->analysis()->video().has_value())
        << qPrintable(model->analysis()->analysisError().value_or(QString()));
    EXPECT_TRUE(page->isLoadedLayout());
    EXPECT_EQ(page->statusForm(), QStringLiteral("refresh"));
    EXPECT_TRUE(page->analyzeButton()->isEnabled());
    EXPECT_FALSE(page->analyzeButton()->isBusy());
    EXPECT_FALSE(page->hasElapsedTimer());
    EXPECT_FALSE(shown("supportedSitesHint"));
    // The queue section comes with the loaded layout, even though no job exists yet.
    EXPECT_TRUE(shown("queueSection"));
    EXPECT_EQ(find<QLabel>("summarySite")->text(), QStringLiteral("youtube"));
    EXPECT_FALSE(shown("summaryDuration")) << "no duration: the site stands alone";

    // Refresh details asks again with refresh (the model drops the shown video meanwhile).
    find<QPushButton>("refreshDetails")->click();
    ASSERT_TRUE(engine->waitForCalls(2));
    EXPECT_EQ(page->statusForm(), QStringLiteral("analyzing"));
    // Stated as the rule rather than a fixed value: a video or at least one job makes the layout
    // loaded.
    EXPECT_EQ(page->isLoadedLayout(), model->analysis()->video().has_value() || !model->queue()->jobs().isEmpty());

    // Cancel on the status line ends the analysis and drops the elapsed line's timer.
    find<QPushButton>("cancelAnalysis")->click();
    // No wait is needed, as cancelling ends the analysis in the model at once. The engine's second
    // call is still open here and is answered in TearDown.
    EXPECT_FALSE(model->analysis()->isAnalyzing());
    // Which form comes back depends on whether the model still has a video to refresh.
    EXPECT_EQ(page->statusForm(), model->analysis()->video() ? QStringLiteral("refresh") : QStringLiteral("empty"));
    EXPECT_FALSE(page->hasElapsedTimer());
    EXPECT_EQ(find<QWidget>("statusLine")->height(), 26);
}

TEST_F(DownloadPageTest, ReturnInTheFieldAnalysesAndModelTextIsShownWithoutAnEdit)
{
    // Text set by the model must not come back as an edit, or each refresh would be fed to the
    // model as if the user had typed it.
    QSignalSpy edits(page->linkField(), &LinkField::edited);
    model->analysis()->setLinkText(QStringLiteral("https://example.com/a"));
    EXPECT_EQ(page->linkField()->text(), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(edits.count(), 0) << "a refresh from the model is not an edit";

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent straight to the editor, so the page needs neither focus nor a visible window.
    QApplication::sendEvent(page->linkField()->editor(), &enter);
    ASSERT_TRUE(engine->waitForCalls(1));
    EXPECT_EQ(engine->call(0)->url, QUrl(QStringLiteral("https://example.com/a")));
    // The editor takes several lines, so an unhandled Return would put a line break into the link.
    EXPECT_EQ(page->linkField()->text(), QStringLiteral("https://example.com/a")) << "Return adds no new line";
}

TEST_F(DownloadPageTest, LinkFieldGrowsFromOneToThreeLines)
{
    // The number of lines depends on where the text wraps, so this test shows the page to give the
    // field its real width.
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    EXPECT_EQ(page->linkField()->visibleLines(), 1);
    const int oneLine = page->linkField()->height();
    // 420 characters without a space, far more than three lines need at this width, so the field
    // has to stop at its limit.
    type(QStringLiteral("https://example.com/") + QString(400, QLatin1Char('x')));
    QApplication::processEvents();
    EXPECT_EQ(page->linkField()->visibleLines(), 3);
    EXPECT_GT(page->linkField()->height(), oneLine);
    type(QStringLiteral("https://example.com/short"));
    QApplication::processEvents();
    // The field also shrinks again, so a long link does not leave it tall.
    EXPECT_EQ(page->linkField()->visibleLines(), 1);
}

TEST_F(DownloadPageTest, ElapsedTextCountsWholeSecondsFromTheStart)
{
    // A fixed time in UTC keeps the sums free of the machine's time zone and clock.
    const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 offsetMs;
        const char* expected;
    };
    // Parts of a second are cut off, not rounded: 999 ms give 0s and 2700 ms give 2s. Seconds do
    // not turn into minutes, so 61'000 ms stay 61s. A negative span of 30 seconds gives 0s.
    const Case cases[] = {{0, "Getting video details… · 0s"},
                          {999, "Getting video details… · 0s"},
                          {2700, "Getting video details… · 2s"},
                          {61'000, "Getting video details… · 61s"},
                          {-30'000, "Getting video details… · 0s"}};
    for (const Case& c : cases)
        EXPECT_EQ(
            DownloadPage::elapsedText(QStringLiteral("Getting video details…"), start, start.addMSecs(c.offsetMs)),
            QString::fromUtf8(c.expected))
            << c.offsetMs;
    // An invalid start, as before an analysis has begun, counts as no time passed.
    EXPECT_EQ(DownloadPage::elapsedText(QStringLiteral("M"), QDateTime(), start), QStringLiteral("M · 0s"));

    // The page reads the model's start and its own clock.
    QDateTime now = clock->now().addMSecs(5500);
    // The model takes its start from the manual clock, which stands still, while the page reads
    // `now`. The 5.5 seconds between them are shown as 5s.
    page->setNow([&] { return now; });
    model->analysis()->setLinkText(QStringLiteral("https://example.com/b"));
    model->analysis()->analyze(false);
    ASSERT_TRUE(engine->waitForCalls(1));
    EXPECT_TRUE(page->elapsedText().endsWith(QStringLiteral(" · 5s"))) << qPrintable(page->elapsedText());
    EXPECT_TRUE(page->elapsedText().startsWith(model->analysis()->analysisMessage()));
    // A start in the future (a clock change) shows 0s.
    now = clock->now().addSecs(-20);
    page->setNow([&] { return now; });
    EXPECT_TRUE(page->elapsedText().endsWith(QStringLiteral(" · 0s"))) << qPrintable(page->elapsedText());
    // The status text follows the model's message.
    engine->sendStatus(0, QStringLiteral("Checking formats"));
    // The message comes from the engine's side and reaches the page later, so it is awaited.
    ASSERT_TRUE(waitUntil([&] { return page->elapsedText().startsWith(QStringLiteral("Checking formats")); }))
        << qPrintable(page->elapsedText());
}

TEST_F(DownloadPageTest, ErrorCardAndSignInButtonShowTheModelsMessage)
{
    model->analysis()->setLinkText(QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk"));
    model->analysis()->analyze(false);
    ASSERT_TRUE(engine->waitForCalls(1));
    // The markup in the message lets the next checks tell plain text from rich text.
    engine->fail(0, DownloadError::commandFailed(QStringLiteral("<b>ERROR:</b> Unsupported URL")));
    ASSERT_TRUE(waitUntil([&] { return model->analysis()->analysisError().has_value(); }));
    EXPECT_TRUE(shown("analysisError"));
    // An ordinary failure shows the card without the sign-in button; the button needs the other
    // kind of error, tried below.
    EXPECT_FALSE(shown("analysisSignIn"));
    const QList<QLabel*> labels = find<QWidget>("analysisError")->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    // The message comes from outside the application, so the label must show its tags as
    // characters instead of formatting them.
    EXPECT_EQ(labels.first()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(labels.first()->text().contains(QStringLiteral("<b>ERROR:</b>")));

    model->analysis()->analyze(false);
    ASSERT_TRUE(engine->waitForCalls(2));
    // The kind of error, not its wording, is what makes the model ask for a session.
    engine->fail(1, DownloadError::sessionRequired(QStringLiteral("YouTube asks you to sign in.")));
    ASSERT_TRUE(waitUntil([&] { return model->analysis()->analysisNeedsSession(); }));
    EXPECT_TRUE(shown("analysisError"));
    EXPECT_TRUE(shown("analysisSignIn"));
    const QString linkBefore = model->analysis()->linkText();
    find<SecondaryButton>("analysisSignIn")->click();
    ASSERT_EQ(log.pages.size(), 1);
    EXPECT_EQ(log.pages.first(), WorkspacePage::settings());
    // The link stays, so the user can analyse it again after signing in.
    EXPECT_EQ(model->analysis()->linkText(), linkBefore);
    EXPECT_EQ(engine->callCount(), 2) << "the sign-in button starts nothing";
}

TEST_F(DownloadPageTest, ManageRecipesOpensTheRecipesPage)
{
    QMenu* menu = find<QPushButton>("recipeMenuButton")->menu();
    ASSERT_NE(menu, nullptr);
    QAction* manage = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Manage recipes…"))
            manage = action;
    }
    // Stops the test with a clear failure if no entry has this text, before the pointer is used.
    ASSERT_NE(manage, nullptr);
    // Triggering the action directly spares opening the menu, which would wait for the user.
    manage->trigger();
    ASSERT_EQ(log.pages.size(), 1);
    EXPECT_EQ(log.pages.first(), WorkspacePage::recipes());
}

TEST_F(DownloadPageTest, EveryControlHasAnAccessibleName)
{
    // Either a name or a text will do, because Qt reads a button's text when no accessible name is
    // set. Buttons that are hidden in this state are checked too, as findChildren does not look at
    // visibility.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty() && button->text().isEmpty())
            << qPrintable(button->objectName());
    // The editor is no button, so the loop does not reach it, and it has no caption of its own to
    // fall back on.
    EXPECT_EQ(page->linkField()->editor()->accessibleName(), QStringLiteral("Video link"));
}
