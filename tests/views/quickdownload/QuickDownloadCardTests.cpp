// The card and the panel offscreen, over the controller with a stand-in clipboard and a hand-driven clock,
// the fake engines and the real application model.
#include "../../quickdownload/QuickDownloadTestSupport.h"

#include "AccessibleElements.h"
#include "platform/PanelPlacement.h"
#include "ui/ThumbnailView.h"
#include "views/quickdownload/CardButton.h"
#include "views/quickdownload/CardPieces.h"
#include "views/quickdownload/NotchDownloadView.h"
#include "views/quickdownload/QuickDownloadPanel.h"
#include "views/quickdownload/Spinner.h"

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>

using namespace quicktest;
using modeltest::waitUntil;

namespace {

// Drives the quick-download card through its controller and reads back what the widgets show. The
// fixture joins the controller to a real panel; a test then copies a link, lets one fake engine
// answer the analysis, and uses the model's own fake engine to move the queued download along.
// Both fakes are addressed by call index, counted from 0. Changes reach the card through the event
// loop, so tests process events or wait on a condition before they read labels, enabled states and
// menus.
VideoInfo analysed()
{
    // This format keeps the helper's container and codec, which the card later shows as MP4 and
    // H.264. The second one is changed to webm and vp9, so the two menu entries differ in more
    // than their height.
    VideoFormat hd = modeltest::format(QStringLiteral("137"), 1080, 50'000'000, true, std::nullopt, std::nullopt, true);
    VideoFormat webm =
        modeltest::format(QStringLiteral("247"), 720, 20'000'000, true, std::nullopt, std::nullopt, false);
    webm.sourceExtension = QStringLiteral("webm");
    webm.videoCodec = QStringLiteral("vp9");
    VideoInfo info =
        modeltest::video(QStringLiteral("A rather long video title that needs two lines on the card"), {hd, webm});
    // In seconds: 3600 + 2 * 60 + 5, so the badge must read 1:02:05. The value covers the hours
    // part and the zero padding of the minutes and seconds.
    info.duration = 3725;
    return info;
}

// The card in a panel, for a controller whose window side is the real panel.
class QuickDownloadCardTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the panel below is built on its controller.
        ControllerFixture::SetUp();
        // The fallback picture names YouTube's picture host: no request leaves this machine.
        ThumbnailView::networkAccess().setProxyFactory(new LoopbackOnlyProxyFactory());
        platform::DesktopServices::setShared(desktop);
        panel = std::make_unique<QuickDownloadPanel>(controller.get());
        // The panel becomes the host before start(), so the first link presented already has
        // somewhere to appear.
        controller->setPanelHost(panel.get());
        start();
    }
    void TearDown() override
    {
        // The panel was given a raw pointer to the controller, so it is destroyed first, before
        // the base fixture takes its own objects down.
        panel.reset();
        ControllerFixture::TearDown();
        // The shared services outlive a single test; clearing them keeps this test's fake from
        // reaching the next one.
        platform::DesktopServices::setShared(nullptr);
    }
    NotchDownloadView* card() const { return panel->card(); }
    void refresh() { QCoreApplication::processEvents(); }

    // Brings the card to the state where a video is known and can be downloaded. Both the engine's
    // answer and the controller's video are waited for, and the last refresh lets the card catch
    // up with the controller.
    void presentAndAnalyse(const VideoInfo& info)
    {
        // Read before the copy, so the answer goes to the analysis this copy starts. Called twice
        // in a test, the helper answers call 0 and then call 1.
        const int index = engine->callCount();
        copyAndSettle(kLink);
        ASSERT_TRUE(engine->waitForCalls(index + 1));
        engine->succeed(index, info);
        ASSERT_TRUE(waitUntil([&] { return controller->video().has_value(); }));
        refresh();
    }

    // The fixture keeps its own reference to the fake it shares, so a test can read afterwards
    // which files were revealed.
    std::shared_ptr<queuetest::FakeDesktopServices> desktop = std::make_shared<queuetest::FakeDesktopServices>();
    std::unique_ptr<QuickDownloadPanel> panel;
};

TEST_F(QuickDownloadCardTest, ThePanelShowsAtTheTopCentreWithoutTakingTheFocus)
{
    copyAndSettle(kLink);
    ASSERT_TRUE(panel->isPanelVisible());
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(panel->geometry(),
              platform::PanelPlacement::topCentre(screen->geometry(), screen->availableGeometry(), 0));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Vantle Quick Download"));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(QApplication::activeWindow(), nullptr) << "showing the card activates nothing";
    ASSERT_TRUE(card());
    EXPECT_EQ(card()->size(), panel->size());
    EXPECT_EQ(card()->accessibleName(), QStringLiteral("Vantle YouTube quick download"));

    // Esc dismisses.
    QTest::keyClick(panel.get(), Qt::Key_Escape);
    EXPECT_FALSE(panel->isPanelVisible());
    // Dismissing also drops the link: the controller has no URL any more, not just a hidden panel.
    EXPECT_FALSE(controller->url());
}

TEST_F(QuickDownloadCardTest, WhileAnalysingTheCardSaysSoAndThenShowsTheVideo)
{
    copyAndSettle(kLink);
    refresh();
    // The engine has not been told to succeed yet, so the waiting state holds still while these
    // lines check it.
    EXPECT_EQ(card()->titleLabel()->text(), QStringLiteral("Getting video details\u2026"));
    EXPECT_EQ(card()->subtitleLabel()->text(), QStringLiteral("Ready to download in a moment"));
    EXPECT_EQ(card()->primaryButton()->label(), QStringLiteral("Download"));
    EXPECT_FALSE(card()->primaryButton()->isEnabled());
    EXPECT_EQ(card()->statusLabel()->text(), QStringLiteral("Click Download to save this video"));
    EXPECT_FALSE(card()->audioButton()->isEnabled());
    // No analysis has named a picture at this point; the address comes from the video ID in the
    // link.
    EXPECT_EQ(card()->picture()->url(), QUrl(QStringLiteral("https://i.ytimg.com/vi/dQw4w9WgXcQ/hqdefault.jpg")));
    EXPECT_TRUE(card()->durationBadge()->isHidden());

    ASSERT_TRUE(engine->waitForCalls(1));
    engine->succeed(0, analysed());
    ASSERT_TRUE(waitUntil([&] { return card()->state().primaryTitle == QStringLiteral("1080p"); }));
    EXPECT_EQ(card()->titleLabel()->text(), analysed().title);
    EXPECT_EQ(card()->subtitleLabel()->text(), QStringLiteral("1080p \u00b7 MP4 \u00b7 H.264"));
    EXPECT_TRUE(card()->primaryButton()->isEnabled());
    // The label alone is just the quality, so the spoken name adds what the button does.
    EXPECT_EQ(card()->primaryButton()->accessibleName(), QStringLiteral("Download 1080p"));
    EXPECT_FALSE(card()->durationBadge()->isHidden());
    EXPECT_EQ(card()->durationBadge()->text(), QStringLiteral("1:02:05"));
    EXPECT_TRUE(card()->audioButton()->isEnabled());
    // isVisibleTo() also takes hidden parents between the button and the card into account, while
    // isHidden() above looks only at the badge's own state.
    EXPECT_TRUE(card()->qualityButton()->isVisibleTo(card()));

    // The quality menu lists the offered qualities, then audio.
    Q_EMIT card()->qualityMenu()->aboutToShow();
    // Qt sends aboutToShow as a menu opens. Sending it by hand lets the card prepare the entries
    // without a popup on the screen.
    QStringList items;
    for (QAction* action : card()->qualityMenu()->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("1080p \u00b7 MP4"), QStringLiteral("720p \u00b7 WEBM"),
                                  QStringLiteral("-"), QStringLiteral("Audio only \u00b7 MP3")}));
    // Entry 1 is the 720p WEBM line, so the controller must end up with format 247.
    card()->qualityMenu()->actions().at(1)->trigger();
    refresh();
    EXPECT_EQ(controller->selectedFormatID(), QStringLiteral("247"));
    EXPECT_EQ(card()->statusLabel()->text(),
              QStringLiteral("Original quality \u00b7 optional conversion after download"));

    // The audio switch.
    QTest::mouseClick(card()->audioButton(), Qt::LeftButton);
    refresh();
    EXPECT_TRUE(controller->audioOnly());
    EXPECT_EQ(card()->primaryButton()->label(), QStringLiteral("MP3"));
    // The name tells what the next click does, not which mode is on: audio is already selected
    // here.
    EXPECT_EQ(card()->audioButton()->accessibleName(), QStringLiteral("Switch to video"));
}

TEST_F(QuickDownloadCardTest, TheMainButtonQueuesAndTheStatusFollowsTheJobToTheEnd)
{
    presentAndAnalyse(analysed());
    QTest::mouseClick(card()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(controller->queuedJobID());
    refresh();
    // The queue was idle: the job starts at once.
    EXPECT_EQ(card()->primaryButton()->label(), QStringLiteral("Downloading"));
    EXPECT_EQ(card()->statusLabel()->text(), QStringLiteral("Preparing download…"));
    // Once the job is queued, the choices that shaped it are locked: the quality button
    // disappears, and the audio and folder buttons are disabled.
    EXPECT_FALSE(card()->primaryButton()->isEnabled());
    EXPECT_FALSE(card()->qualityButton()->isVisibleTo(card()));
    EXPECT_FALSE(card()->audioButton()->isEnabled());
    EXPECT_FALSE(card()->folderButton()->isEnabled());

    // The model reports the download; the card follows.
    ASSERT_EQ(modelEngine->downloads.size(), 1u);
    // The fake's steps follow the order of a download: launched, then progress, then the finished
    // file.
    modelEngine->launch(0, nullptr);
    DownloadProgress progress;
    progress.downloaded = 2'500'000;
    progress.total = 50'000'000;
    // 137 is the 1080p format, the one the card offers when nothing else has been picked.
    progress.formatID = QStringLiteral("137");
    modelEngine->progress(0, progress);
    ASSERT_TRUE(
        waitUntil([&] { return card()->statusLabel()->text().startsWith(QStringLiteral("Downloading \u00b7 ")); }));
    EXPECT_EQ(card()->primaryButton()->label(), QStringLiteral("Downloading"));

    const QString file = m_dir.filePath(QStringLiteral("video.mkv"));
    // The mkv file completed with these arguments gives the status that suggests converting. The
    // mp4 file completed with the defaults, in the next test, gives the plain "Download complete".
    modelEngine->completeWithFile(0, file, 1000, true);
    ASSERT_TRUE(waitUntil([&] { return card()->primaryButton()->label() == QStringLiteral("Show file"); }));
    EXPECT_EQ(card()->statusLabel()->text(), QStringLiteral("Saved \u00b7 convert in Vantle for any player"));
    QTest::mouseClick(card()->primaryButton(), Qt::LeftButton);
    // The main button has changed its job: this click reveals the saved file, exactly once,
    // instead of queueing again.
    EXPECT_EQ(desktop->revealed, QStringList{file});
}

TEST_F(QuickDownloadCardTest, AssistiveTechnologyReadsTheTextsAndNotTheSymbolsBesideThem)
{
    // Everything a screen reader presents of the card: no icon-font character, every control named.
    const auto presented = [&] {
        // The names are collected so that callers can also check that a given text is presented;
        // the checks inside run on each walk.
        QStringList names;
        vantle::test::forEachPresentedElement(card(), [&](QAccessibleInterface* element) {
            const QString described = vantle::test::describe(element);
            for (QAccessible::Text text : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
                EXPECT_FALSE(vantle::test::hasPrivateUseCharacter(element->text(text))) << qPrintable(described);
            // Only buttons and menu buttons must have a name; other elements are checked just for
            // icon characters.
            if (element->role() == QAccessible::Button || element->role() == QAccessible::ButtonMenu) {
                EXPECT_FALSE(element->text(QAccessible::Name).isEmpty()) << qPrintable(described);
            }
            names << element->text(QAccessible::Name);
        });
        return names;
    };
    presentAndAnalyse(analysed());
    EXPECT_TRUE(presented().contains(QStringLiteral("youtube.com")));

    QTest::mouseClick(card()->primaryButton(), Qt::LeftButton);
    ASSERT_EQ(modelEngine->downloads.size(), 1u);
    modelEngine->launch(0, nullptr);
    modelEngine->completeWithFile(0, m_dir.filePath(QStringLiteral("video.mp4")));
    ASSERT_TRUE(waitUntil([&] { return card()->statusLabel()->text() == QStringLiteral("Download complete"); }));
    refresh();
    // The tree is walked again because the finished state shows other texts and labels than the
    // analysed one.
    EXPECT_TRUE(presented().contains(QStringLiteral("Download complete")));
}

TEST_F(QuickDownloadCardTest, AProgressTickRefreshesTheCardOnce)
{
    presentAndAnalyse(analysed());
    controller->download();
    refresh();
    modelEngine->launch(0, nullptr);
    refresh();
    // The refresh just before has already delivered the changes from queueing and launching, so
    // the count starts from a settled card.
    const int before = card()->refreshCount();
    DownloadProgress progress;
    progress.downloaded = 1000;
    progress.formatID = QStringLiteral("137");
    modelEngine->progress(0, progress);
    // No events are processed between the two reports. Both are pending when the loop runs, and
    // the count must rise by one, not two.
    progress.downloaded = 2000;
    modelEngine->progress(0, progress);
    refresh();
    EXPECT_EQ(card()->refreshCount(), before + 1) << "changes of one event-loop turn cause one refresh";
}

TEST_F(QuickDownloadCardTest, TheFolderSheetDisablesTheCardsOtherControls)
{
    presentAndAnalyse(analysed());
    QTest::mouseClick(card()->folderButton(), Qt::LeftButton);
    ASSERT_TRUE(controller->isChoosingFolder());
    ASSERT_TRUE(panel->folderSheet());
    refresh();
    for (QWidget* control :
         std::initializer_list<QWidget*>{card()->optionsButton(), card()->closeButton(), card()->folderButton(),
                                         card()->openButton(), card()->primaryButton()})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

    const QString chosen = m_dir.filePath(QStringLiteral("Elsewhere"));
    // The folder must exist: canonicalFilePath() returns an empty string for a missing path, and
    // two empty strings would compare equal below.
    ASSERT_TRUE(QDir().mkpath(chosen));
    // The user types the folder into the sheet.
    QFileDialog* sheet = panel->folderSheet();
    // This is the object name of the name field in Qt's own file dialog; a native dialog has no
    // such child to find.
    auto* nameField = sheet->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(nameField);
    nameField->setText(chosen);
    ASSERT_EQ(sheet->selectedFiles().value(0), chosen);
    // The sheet closes with the OK response (accept() would first check the typed name in a message box).
    QMetaObject::invokeMethod(sheet, "done", Q_ARG(int, QDialog::Accepted));
    ASSERT_TRUE(waitUntil([&] { return !controller->isChoosingFolder(); }));
    // Canonical paths are compared because one folder can be spelled in several ways, for example
    // through a symbolic link.
    EXPECT_EQ(QFileInfo(controller->destination()).canonicalFilePath(), QFileInfo(chosen).canonicalFilePath())
        << controller->destination().toStdString();
    refresh();
    // The label shows only the last part of the path.
    EXPECT_EQ(card()->folderButton()->label(), QStringLiteral("Elsewhere"));
    EXPECT_EQ(card()->folderButton()->accessibleName(), QStringLiteral("Choose download folder: Elsewhere"));
    EXPECT_TRUE(card()->closeButton()->isEnabled());
}

TEST_F(QuickDownloadCardTest, ContentStartsBelowTheTopInsetAndTheOutlineHasItsCorners)
{
    for (const int inset : {0, 32}) {
        // This view stands outside the panel, so the test sets its size itself, adding the inset
        // to the height: 234 or 266.
        NotchDownloadView view(controller.get(), model->queue(), inset);
        view.setFixedSize(620, 234 + inset);
        view.show();
        QCoreApplication::processEvents();
        // The inset moves the picture down and not sideways: it sits at (22, 17) without one and
        // at (22, 49) with 32.
        EXPECT_EQ(view.picture()->mapTo(&view, QPoint(0, 0)), QPoint(22, 17 + inset)) << inset;
    }
    const QPainterPath shape = NotchDownloadView::cardShape(QRectF(0, 0, 620, 234));
    EXPECT_TRUE(shape.contains(QPointF(310, 117)));
    EXPECT_TRUE(shape.contains(QPointF(5, 20)));
    EXPECT_FALSE(shape.contains(QPointF(1, 1))) << "top corners are rounded";
    EXPECT_TRUE(shape.contains(QPointF(20, 3)));
    // The point is 6 from the left edge and 6 from the bottom (234 - 228), yet outside, while (5,
    // 20) near the upper left is inside.
    EXPECT_FALSE(shape.contains(QPointF(6, 228))) << "bottom corners are rounded more";
    EXPECT_TRUE(shape.contains(QPointF(40, 230)));
}

TEST_F(QuickDownloadCardTest, TheOptionsMenuOpensVantleOrTurnsThePreviewsOff)
{
    presentAndAnalyse(analysed());
    const QList<QAction*> items = card()->optionsMenu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("Open Vantle"));
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("Turn off copied-link previews"));
    items.at(0)->trigger();
    EXPECT_EQ(openDownloaderCalls, 1);
    // The window's analysis receives the link in its canonical form.
    EXPECT_EQ(model->analysis()->linkText(), kCanonical.toString());
    EXPECT_FALSE(panel->isPanelVisible());

    // Opening Vantle hid the panel, so the card has to be presented again before the second entry
    // can be tried.
    presentAndAnalyse(analysed());
    card()->optionsMenu()->actions().at(1)->trigger();
    EXPECT_FALSE(panel->isPanelVisible());
    // The choice goes beyond hiding this card: the previews' setting itself now reads as off.
    EXPECT_FALSE(ClipboardNotchController::enabled());
}

} // namespace
