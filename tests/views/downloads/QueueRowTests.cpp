// The queue row widget: updates in place, the settle step, the badge and the actions by job id.
#include "views/downloads/ByteProgressRow.h"
#include "views/downloads/CompletionMark.h"
#include "views/downloads/QueueRow.h"

#include "ui/AccessibilitySettings.h"
#include "ui/SecondaryButton.h"
#include "ui/ThumbnailView.h"

#include "LoopbackHttpServer.h"

#include <QAccessible>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Polls until the condition holds or the time is up, and returns whether it held. The condition is
// tested before the deadline, so one that is already true succeeds at once. QTest::qWait runs the
// event loop between polls, and without it the timers, animations and replies being waited for
// would never move on.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// Forces reduced motion off for each test, so the delays and animations checked here do not depend
// on the desktop's own setting. The setting is a shared object that outlives a test, so it is
// cleared afterwards, also when a test has forced it on.
class QueueRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, false);
    }
    void TearDown() override { AccessibilitySettings::shared().clearForced(); }

    // A job in transfer with two exact parts, whose totals add up to the displayed 1'100'000. Each
    // call creates a new id, so two calls describe two different jobs even with the same byte
    // count.
    static QueueRowData downloading(qint64 downloaded)
    {
        QueueRowData data;
        data.id = QUuid::createUuid();
        data.title = QStringLiteral("A video");
        data.selectionLabel = QStringLiteral("1080p");
        data.status = DownloadStatus::downloading;
        data.expectedParts = 2;
        data.videoStage = DownloadStage{downloaded, 1'000'000, std::nullopt, true, false};
        data.audioStage = DownloadStage{0, 100'000, std::nullopt, false, false};
        data.transferredBytes = downloaded;
        data.displayedTotal = DisplaySize{1'100'000, false};
        return data;
    }

    // Turns a running job into a completed one and keeps its id. Only the finished flags of the
    // stages change, so the byte counts stay as they were in the running job.
    static QueueRowData completed(const QueueRowData& running, const QDateTime& at)
    {
        QueueRowData data = running;
        data.status = DownloadStatus::completed;
        data.completedAt = at;
        data.filePath = QStringLiteral("/home/someone/Downloads/A video.mp4");
        data.completedBytes = 1'100'000;
        data.videoStage.finished = true;
        data.audioStage.finished = true;
        return data;
    }
};

TEST_F(QueueRowTest, ProgressTickUpdatesTheSameWidgetsInPlace)
{
    QueueRowData data = downloading(100'000);
    QueueRow row(data);
    row.resize(560, 200);
    row.show();
    // These are the widgets themselves, not copies. Comparing the pointers after the update shows
    // whether the row kept them or built new ones.
    const QList<ByteProgressRow*> before = row.byteRows();
    ASSERT_EQ(before.size(), 2);
    row.actionButton()->setFocus();

    data.videoStage.downloaded = 600'000;
    data.transferredBytes = 600'000;
    row.setRowData(data);
    EXPECT_EQ(row.byteRows(), before) << "the byte rows are kept";
    // A widget has focus only in an active window, and a platform may never activate this one. In
    // that case the check passes without saying anything about focus.
    EXPECT_TRUE(row.actionButton()->hasFocus() || !row.isActiveWindow()) << "focus survives a tick";
    // The stage takes the new value at once, while the text shown runs towards it. The value can
    // therefore be checked here and the text has to be waited for.
    EXPECT_EQ(before[0]->stage().downloadedBytes, 600'000);
    // The counts glide to the new value within 0.12 s.
    ASSERT_TRUE(waitUntil([&] { return before[0]->stateText() == QStringLiteral("60.0%"); }));
    EXPECT_EQ(before[1]->stateText(), QStringLiteral("Waiting"));
    EXPECT_EQ(row.statusText(), QStringLiteral("1080p"));
    EXPECT_EQ(row.sizeText(), QStringLiteral("· 1.1 MB"));
}

TEST_F(QueueRowTest, LoadsItsPictureAndKeepsItAcrossTicks)
{
    // The picture is encoded in memory and served by the loopback server, so the test needs
    // neither a file nor an outside network.
    QImage red(32, 20, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    vantle::test::LoopbackHttpServer server;
    server.addPage(QStringLiteral("/thumb.png"), png, "image/png");

    QueueRowData data = downloading(100'000);
    data.thumbnailURL = QUrl(server.url(QStringLiteral("/thumb.png")));
    QueueRow row(data);
    row.resize(560, 200);
    row.show();
    ASSERT_TRUE(waitUntil([&] { return row.thumbnail()->hasImage(); }, 30000)) << "the row fetches its picture";
    const QImage shown = row.thumbnail()->grab().toImage();
    // PNG keeps colours exactly and the picture has a single one, so scaling cannot change it and
    // the red value can be compared without a tolerance.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).red(), 220);

    // A progress tick keeps the picture (no new request).
    data.transferredBytes = 600'000;
    row.setRowData(data);
    // No event has run since the update, so a request started by it would still show as loading
    // here.
    EXPECT_TRUE(row.thumbnail()->hasImage());
    EXPECT_FALSE(row.thumbnail()->isLoading());

    // A job without a picture shows the placeholder.
    data.thumbnailURL.reset();
    row.setRowData(data);
    EXPECT_FALSE(row.thumbnail()->hasImage());
}

TEST_F(QueueRowTest, CompletedTransferSettlesAwayAfterAMoment)
{
    // The row starts with a running job, so the completion below arrives as a change on a living
    // row and the settle step has to run.
    QueueRow row(downloading(900'000));
    row.show();
    ASSERT_TRUE(row.showsTransfer());

    // The completion time is taken as it is handed over: a slow first show (fonts, styles) on a busy machine
    // must not age it.
    QElapsedTimer clock;
    // Started before the completion is handed over, so the elapsed time covers at least the whole
    // delay. The lower bound of 250 ms below then cannot fail because of a slow machine.
    clock.start();
    row.setRowData(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc()));
    EXPECT_TRUE(row.showsTransfer()) << "the finished byte rows stay for a moment";
    EXPECT_TRUE(row.byteRows().at(0)->stage().finished);
    // No new data is set while waiting: the row has to hide the section by its own timer.
    ASSERT_TRUE(waitUntil([&] { return !row.showsTransfer(); }));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_TRUE(row.isSettled());
    EXPECT_EQ(row.statusText(), QStringLiteral("1080p · Saved"));
    EXPECT_EQ(row.actionButton()->accessibleName(), QStringLiteral("Show"));

    // Retried and running again, the section comes back.
    row.setRowData(downloading(10));
    EXPECT_FALSE(row.isSettled());
    EXPECT_TRUE(row.showsTransfer());
}

TEST_F(QueueRowTest, RowCreatedForAnOldCompletionShowsNoTransfer)
{
    // Each row reads the clock when it is made: the completion times are taken just before, so a slow first
    // row (fonts, styles) does not age the second one.
    QueueRow old(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc().addMSecs(-1000)));
    EXPECT_FALSE(old.showsTransfer());
    QueueRow fresh(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc().addMSecs(-500)));
    EXPECT_TRUE(fresh.showsTransfer());
}

TEST_F(QueueRowTest, ReduceMotionSettlesWithoutDelayAndShowsTheBadgeAtOnce)
{
    // Overrides the value set by the fixture, and has to happen before the completion arrives,
    // because that is when the badge is started.
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    QueueRow row(downloading(900'000));
    row.show();
    row.setRowData(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc()));
    EXPECT_TRUE(row.completionMark()->isRevealed());
    EXPECT_EQ(row.completionMark()->scale(), 1.0);
    EXPECT_EQ(row.completionMark()->opacity(), 1.0);
    // The time allowed is 200 ms, less than the 250 ms that the byte rows stay when motion is on,
    // so passing means that the delay was skipped.
    ASSERT_TRUE(waitUntil([&] { return !row.showsTransfer(); }, 200));
}

TEST_F(QueueRowTest, FreshCompletionPopsTheBadgeInAndAnOldOneShowsItAtOnce)
{
    QueueRow row(downloading(900'000));
    row.show();
    row.setRowData(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc()));
    CompletionMark* mark = row.completionMark();
    EXPECT_FALSE(mark->isHidden());
    // The event loop has not run since the completion was set, so the badge is still in its
    // starting state: present, fully transparent and at 0.65 of its size.
    EXPECT_FALSE(mark->isRevealed()) << "waits 25 ms first";
    EXPECT_EQ(mark->opacity(), 0.0);
    EXPECT_DOUBLE_EQ(mark->scale(), 0.65);
    // Both conditions are needed. The badge can already count as revealed while its animation
    // still runs, and before the delay ends it may not be animating yet.
    ASSERT_TRUE(waitUntil([&] { return mark->isRevealed() && !mark->isAnimating(); }));
    EXPECT_DOUBLE_EQ(mark->scale(), 1.0);
    EXPECT_DOUBLE_EQ(mark->opacity(), 1.0);

    // Three seconds is past the two-second limit for animating, so the badge is complete as soon
    // as the row is built.
    QueueRow old(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc().addSecs(-3)));
    EXPECT_TRUE(old.completionMark()->isRevealed());
    EXPECT_FALSE(old.completionMark()->isAnimating());

    // A mark taken away within its delay leaves nothing pending.
    QueueRow gone(completed(downloading(1'000'000), QDateTime::currentDateTimeUtc()));
    gone.setRowData(downloading(5));
    EXPECT_TRUE(gone.completionMark()->isHidden());
    EXPECT_FALSE(gone.completionMark()->isAnimating()) << "no reveal is pending";
    EXPECT_FALSE(gone.completionMark()->isRevealed());
}

// One button serves several actions, and the row's current status decides which signal a click
// sends. The spies are connected once and the same row is led through running, failed and
// completed, so the counts also show that a click sends nothing for an earlier status.
TEST_F(QueueRowTest, ActionsCarryTheJobID)
{
    QueueRowData data = downloading(10);
    QueueRow row(data);
    QSignalSpy cancel(&row, &QueueRow::cancelRequested);
    QSignalSpy retry(&row, &QueueRow::retryRequested);
    QSignalSpy reveal(&row, &QueueRow::revealRequested);
    QSignalSpy convert(&row, &QueueRow::convertRequested);
    QSignalSpy session(&row, &QueueRow::sessionSettingsRequested);

    row.actionButton()->click();
    ASSERT_EQ(cancel.size(), 1);
    // The first emission and its first argument: the row names its job by id, so a receiver need
    // not know the widget.
    EXPECT_EQ(cancel.at(0).at(0).toUuid(), data.id);

    data.status = DownloadStatus::failed;
    data.needsSession = true;
    data.errorMessage = QStringLiteral("Sign in to YouTube to continue.");
    row.setRowData(data);
    row.actionButton()->click();
    EXPECT_EQ(session.size(), 1) << "a sign-in failure leads to the settings, not to retry";
    EXPECT_EQ(retry.size(), 0);
    EXPECT_EQ(row.errorText(), *data.errorMessage);
    // The test takes the menu over and deletes it through the pointer.
    std::unique_ptr<QMenu> menu(row.makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    // Retry is the first entry for a failed job, so it can still be reached when the button leads
    // to the sign-in.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(retry.size(), 1);

    data = completed(downloading(10), QDateTime::currentDateTimeUtc().addSecs(-5));
    // The helper made a job with a new id, so the row's own id is put back to keep this the same
    // job with a later status.
    data.id = row.jobID();
    data.requiresConversion = true;
    row.setRowData(data);
    row.actionButton()->click();
    EXPECT_EQ(reveal.size(), 1);
    ASSERT_TRUE(row.showsConvertRow());
    row.convertButton()->click();
    EXPECT_EQ(convert.size(), 1);

    // The busy state reaches the row apart from its job data, so the button has to change without
    // another setRowData call.
    row.setConversionBusy(true);
    EXPECT_FALSE(row.convertButton()->isEnabled());
    EXPECT_FALSE(row.convertButton()->isHidden()) << "stays visible while the converter is busy";
    // The menu is built again because the earlier one describes the failed job. Replacing the
    // whole job data also dropped the sign-in need, which leaves two entries: show and convert.
    menu.reset(row.makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("Convert for any player…"));
    EXPECT_FALSE(menu->actions().at(1)->isEnabled());
}

// Without a file there is nothing to open. The button stays in place but is disabled, and the menu
// has no entry at all, where a completed job with a file would offer Show in Folder.
TEST_F(QueueRowTest, CompletedWithoutFileKeepsAnInactiveShowButton)
{
    QueueRowData data = completed(downloading(10), QDateTime::currentDateTimeUtc().addSecs(-5));
    data.filePath.reset();
    QueueRow row(data);
    EXPECT_FALSE(row.actionButton()->isEnabled());
    EXPECT_EQ(row.statusText(), QStringLiteral("1080p · Saved"));
    std::unique_ptr<QMenu> menu(row.makeContextMenu());
    EXPECT_TRUE(menu->isEmpty());
}

TEST_F(QueueRowTest, NarrowRowShowsOnlyTheSymbolAndKeepsTheName)
{
    QueueRow row(downloading(10));
    row.resize(600, 200);
    // The row must be visible before the second resize. Qt delivers the resize event at once to a
    // visible widget but puts it off for a hidden one, and the button's text would then not have
    // changed yet.
    row.show();
    EXPECT_EQ(row.actionButton()->text(), QStringLiteral("Cancel"));
    row.resize(200, 200);
    EXPECT_TRUE(row.actionButton()->text().isEmpty());
    EXPECT_EQ(row.actionButton()->symbol(), QStringLiteral("xmark"));
    // The text is gone but the name given to screen readers has to stay, as the symbol alone tells
    // them nothing.
    EXPECT_EQ(row.actionButton()->accessibleName(), QStringLiteral("Cancel"));
}

// "· size" follows the title on its line: right after the title's text for a short title; a long title
// keeps its room first and is cut short, and the size still follows it.
TEST_F(QueueRowTest, SizeFollowsTheTitleOnItsLine)
{
    const struct {
        const char* name;
        const char* title;
        bool titleCut;
    } cases[] = {
        {"short title", "A video", false},
        {"long title",
         "A very long video title that goes on and on about many things and does not fit on one line of the "
         "row at all, not even nearly",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QueueRowData data = downloading(100'000);
        data.title = QString::fromUtf8(c.title);
        QueueRow row(data);
        row.resize(600, 200);
        row.show();
        // Positions are final only once the window is shown and its layout has run, so the
        // geometry is read after this.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        // The labels are found by object name, and findChild returns null when a name does not
        // match. The assertion below stops the test before a null pointer is used.
        auto* title = row.findChild<QLabel*>(QStringLiteral("jobTitle"));
        auto* size = row.findChild<QLabel*>(QStringLiteral("jobSize"));
        ASSERT_TRUE(title && size);
        ASSERT_TRUE(size->isVisible());

        // Both boxes are mapped into the row's coordinates, since positions relative to different
        // parents could not be compared.
        const QRect titleBox(title->mapTo(&row, QPoint(0, 0)), title->size());
        const QRect sizeBox(size->mapTo(&row, QPoint(0, 0)), size->size());
        // Measured from the text and not from the label's right edge, because a label can be wider
        // than its text. For a long title the label holds the shortened text, so the measure ends
        // after the ellipsis.
        const int titleTextEnd = titleBox.left() + title->fontMetrics().horizontalAdvance(title->text());
        EXPECT_EQ(title->text().endsWith(QStringLiteral("…")), c.titleCut) << title->text().toStdString();
        // Right after the title's text, within the line's spacing and a pixel of rounding.
        EXPECT_GE(sizeBox.left(), titleTextEnd);
        EXPECT_LE(sizeBox.left(), titleTextEnd + 8) << "title text ends at " << titleTextEnd;
        // On the same line: the two vertical centres within a pixel or two.
        EXPECT_LE(std::abs(sizeBox.center().y() - titleBox.center().y()), 2);
        // The size shows (cut short itself beside a long title, but there).
        EXPECT_GT(sizeBox.width(), 0);
        EXPECT_TRUE(size->text().startsWith(QStringLiteral("·"))) << size->text().toStdString();
        // Inside the row, left of the action button.
        EXPECT_LE(sizeBox.right(), row.actionButton()->mapTo(&row, QPoint(0, 0)).x());
        if (!c.titleCut) {
            EXPECT_EQ(title->text(), data.title);
            EXPECT_EQ(size->text(), QStringLiteral("· 1.1 MB")) << "the whole size shows beside a short title";
        }
    }
}

TEST_F(QueueRowTest, ByteRowIsOneAccessibleElementWithItsProgressAsValue)
{
    QueueRowData data = downloading(420'000);
    // Leaves the video with an estimate only. 420'000 of about 1'000'000 then gives 42.0%, spoken
    // with Estimated in front.
    data.videoStage.total.reset();
    data.videoStage.estimatedTotal = 1'000'000;
    QueueRow row(data);
    row.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row.byteRows().at(0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Video"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Estimated ≈ 42.0%, 420 KB downloaded"));
    // No children means that a screen reader meets one element with a name and a value, not each
    // label and bar of the row in turn.
    EXPECT_EQ(element->childCount(), 0);
}

} // namespace
