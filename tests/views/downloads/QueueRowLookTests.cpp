// What a queue row shows and does for its job's data, and the byte progress of one part.
#include "views/downloads/ByteProgress.h"
#include "views/downloads/QueueRowKeys.h"
#include "views/downloads/QueueRowLook.h"

#include <gtest/gtest.h>

namespace {

// A fixed instant in UTC, handed to the code under test as its clock. Ages are then exact to the
// millisecond and do not depend on the speed or time zone of the machine.
const QDateTime kNow(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Makes the smallest job a look can be computed from. Without hasFile the path stays unset, which
// is how a saved job whose file is not known is tested.
QueueRowData job(DownloadStatus status, bool needsSession = false, bool hasFile = false)
{
    QueueRowData data;
    data.id = QUuid::createUuid();
    data.title = QStringLiteral("A video");
    data.selectionLabel = QStringLiteral("1080p");
    data.status = status;
    data.needsSession = needsSession;
    if (hasFile)
        data.filePath = QStringLiteral("/home/someone/Downloads/A video.mp4");
    return data;
}

// Reduces the menu to its titles in order. Whether an entry is enabled is lost here, so tests that
// care about it read the menu itself.
QStringList menuTitles(const QueueRowLook& look)
{
    QStringList titles;
    for (const QueueRowMenuEntry& entry : look.menu)
        titles << entry.title;
    return titles;
}

// Each case gives three inputs and everything the row derives from them. A needed sign-in replaces
// the action of queued and failed jobs but not of completed ones, where it only adds a menu entry.
// A completed job without a file keeps its Show button, disabled, and has an empty menu. Preparing
// and downloading have no status word of their own, so without a recipe name their line is just
// the selection label.
TEST(QueueRowLookTest, StatusSignInAndFileDecideTheActionWordAndMenu)
{
    const struct {
        DownloadStatus status;
        bool needsSession;
        bool hasFile;
        const char* action;
        const char* symbol;
        bool enabled;
        const char* tooltip;
        const char* statusLine;
        QStringList menu;
    } cases[] = {
        {DownloadStatus::completed,
         false,
         true,
         "Show",
         "folder",
         true,
         "Show in Folder",
         "1080p · Saved",
         {"Show in Folder"}},
        {DownloadStatus::completed, false, false, "Show", "folder", false, "Show in Folder", "1080p · Saved", {}},
        {DownloadStatus::completed,
         true,
         true,
         "Show",
         "folder",
         true,
         "Show in Folder",
         "1080p · Saved",
         {"Show in Folder", "YouTube sign-in settings…"}},
        {DownloadStatus::queued, false, false, "Cancel", "xmark", true, "Cancel", "1080p · Queued", {}},
        {DownloadStatus::queued,
         true,
         false,
         "Sign in",
         "person.crop.circle",
         true,
         "Sign in",
         "1080p · Queued",
         {"YouTube sign-in settings…"}},
        {DownloadStatus::preparing, false, false, "Cancel", "xmark", true, "Cancel", "1080p", {}},
        {DownloadStatus::retrying, false, false, "Cancel", "xmark", true, "Cancel", "1080p · Refreshing link", {}},
        {DownloadStatus::downloading, false, false, "Cancel", "xmark", true, "Cancel", "1080p", {}},
        {DownloadStatus::finishing, false, false, "Cancel", "xmark", true, "Cancel", "1080p · Finishing", {}},
        {DownloadStatus::cancelled,
         false,
         false,
         "Retry",
         "arrow.clockwise",
         true,
         "Retry",
         "1080p · Cancelled",
         {"Retry"}},
        {DownloadStatus::failed,
         false,
         false,
         "Retry",
         "arrow.clockwise",
         true,
         "Retry",
         "1080p · Needs attention",
         {"Retry"}},
        {DownloadStatus::failed,
         true,
         false,
         "Sign in",
         "person.crop.circle",
         true,
         "Sign in",
         "1080p · Needs attention",
         {"Retry", "YouTube sign-in settings…"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rawValue(c.status).toStdString() + (c.needsSession ? " needs session" : "") +
                     (c.hasFile ? " with file" : ""));
        // The two flags after the job are whether the converter is busy and whether the row has
        // settled after its completion.
        const QueueRowLook look = QueueRowLook::of(job(c.status, c.needsSession, c.hasFile), false, false, kNow);
        EXPECT_EQ(look.actionTitle, QString::fromUtf8(c.action));
        EXPECT_EQ(look.actionSymbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(look.actionEnabled, c.enabled);
        EXPECT_EQ(look.actionTooltip, QString::fromUtf8(c.tooltip));
        EXPECT_EQ(look.statusLine, QString::fromUtf8(c.statusLine));
        EXPECT_EQ(menuTitles(look), c.menu);
        EXPECT_EQ(look.showsCompletionMark, c.status == DownloadStatus::completed);
    }
}

// The recipe name fills the place of the status word only while the job is preparing or
// downloading. It stays set in the last step, and Finishing still wins over it.
TEST(QueueRowLookTest, RunningJobsShowTheirRecipeNameAsTheStatusWord)
{
    QueueRowData data = job(DownloadStatus::downloading);
    data.recipeName = QStringLiteral("Everyday");
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).statusLine, QStringLiteral("1080p · Everyday"));
    data.status = DownloadStatus::preparing;
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).statusLine, QStringLiteral("1080p · Everyday"));
    data.status = DownloadStatus::finishing;
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).statusLine, QStringLiteral("1080p · Finishing"));
}

// The byte rows of a completed job show only while it is less than 1000 ms old, has not settled
// and has transferred something. Missing any one of these hides them, so each case around the
// first breaks a single condition.
TEST(QueueRowLookTest, TransferSectionStaysForAMomentAfterCompletion)
{
    const struct {
        qint64 ageMs;
        qint64 transferred;
        bool settled;
        bool shows;
    } cases[] = {
        {500, 1000, false, true},   // a fresh completion keeps its byte rows until it settles
        {999, 1000, false, true},   //
        {1000, 1000, false, false}, // one second old: never shown
        {500, 1000, true, false},   // settled
        {500, 0, false, false},     // nothing was transferred
        {-200, 1000, false, true},  // a completion time ahead of the clock counts as fresh
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ageMs);
        QueueRowData data = job(DownloadStatus::completed, false, true);
        // The age is subtracted from the fixed clock, so 999 ms gives a completion just inside the
        // limit, and the age of -200 ms gives one that lies 200 ms in the future.
        data.completedAt = kNow.addMSecs(-c.ageMs);
        data.transferredBytes = c.transferred;
        const QueueRowLook look = QueueRowLook::of(data, false, c.settled, kNow);
        EXPECT_EQ(look.showsTransfer, c.shows);
        // The stage list is empty exactly when the section is hidden, so a row can build its bars
        // from the list alone.
        EXPECT_EQ(look.stages.isEmpty(), !c.shows);
    }
    // Without a completion time no age can be worked out, and the job is treated as old rather
    // than fresh.
    QueueRowData undated = job(DownloadStatus::completed, false, true);
    undated.transferredBytes = 1000;
    EXPECT_FALSE(QueueRowLook::of(undated, false, false, kNow).showsTransfer) << "no completion time";
}

TEST(QueueRowLookTest, PartsFooterAndSizeText)
{
    QueueRowData data = job(DownloadStatus::downloading);
    data.expectedParts = 2;
    // The video has an exact total of 1000, which is taken over as it is. The audio has only an
    // estimate of 300, so its stage gets 300 as the total with the estimated flag set.
    data.videoStage = DownloadStage{400, 1000, std::nullopt, true, false};
    data.audioStage = DownloadStage{0, std::nullopt, 300, false, false};
    data.speedBytesPerSecond = 2'500'000;
    data.displayedTotal = DisplaySize{1'300'000, true};
    QueueRowLook look = QueueRowLook::of(data, false, false, kNow);
    // The size must be asserted before indexing, since reading past the end of the list would stop
    // the whole test program.
    ASSERT_EQ(look.stages.size(), 2);
    EXPECT_EQ(look.stages[0], (QueueRowStage{QStringLiteral("Video"), 400, 1000, false, true, false}));
    EXPECT_EQ(look.stages[1], (QueueRowStage{QStringLiteral("Audio"), 0, 300, true, false, false}));
    EXPECT_EQ(look.footer, QStringLiteral("2.5 MB/s"));
    // Units are decimal: 1'300'000 bytes read as 1.3 MB. The flag in the displayed total adds the
    // word Estimated.
    EXPECT_EQ(look.sizeText, QStringLiteral("Estimated 1.3 MB"));

    data.speedBytesPerSecond.reset();
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).footer, std::nullopt) << "no speed, no footer";

    data.status = DownloadStatus::finishing;
    // The rate is set again on purpose, to show that the finishing text takes its place even when
    // a speed is known.
    data.speedBytesPerSecond = 2'500'000;
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).footer, QStringLiteral("Finishing the saved file…"));
    data.audioOnly = true;
    // With one expected part there is a single stage titled Download, although the video and audio
    // stages are still filled in from above.
    data.expectedParts = 1;
    look = QueueRowLook::of(data, false, false, kNow);
    EXPECT_EQ(look.footer, QStringLiteral("Preparing audio file…")) << "no rate while finishing";
    ASSERT_EQ(look.stages.size(), 1);
    EXPECT_EQ(look.stages[0].title, QStringLiteral("Download"));
    EXPECT_EQ(look.placeholderSymbol, QStringLiteral("music.note"));

    // A total of zero counts as unknown, so no size text appears instead of one that says zero.
    data.displayedTotal = DisplaySize{0, false};
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).sizeText, std::nullopt);
    data.status = DownloadStatus::completed;
    // For a completed job the size of the saved file is used, so the text appears although the
    // displayed total is still zero from the step before.
    data.completedBytes = 52'000'000;
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).sizeText, QStringLiteral("52 MB"));
}

// A busy converter disables the offer in both places, the row and the menu, but removes it from
// neither. The entry therefore stays second in the menu, and the size check in the list comparison
// guards the index used after it.
TEST(QueueRowLookTest, ConvertOfferIsDisabledWhileTheConverterIsBusy)
{
    QueueRowData data = job(DownloadStatus::completed, false, true);
    data.requiresConversion = true;
    for (bool busy : {false, true}) {
        const QueueRowLook look = QueueRowLook::of(data, busy, true, kNow);
        EXPECT_TRUE(look.showsConvertRow);
        EXPECT_EQ(look.convertEnabled, !busy);
        ASSERT_EQ(menuTitles(look), (QStringList{"Show in Folder", "Convert for any player…"}));
        EXPECT_EQ(look.menu[1].enabled, !busy);
    }
    // The job is completed and has its file, so the missing need for conversion alone hides the
    // offer.
    data.requiresConversion = false;
    EXPECT_FALSE(QueueRowLook::of(data, false, true, kNow).showsConvertRow);
}

// A limit of 0 means no limit. An ordinary failure is cut to two lines, while a failure that needs
// a sign-in keeps its full text, because the text tells the user what to do.
TEST(QueueRowLookTest, SignInFailuresShowTheirWholeText)
{
    QueueRowData data = job(DownloadStatus::failed);
    data.errorMessage = QStringLiteral("YouTube asked for a sign-in.");
    EXPECT_EQ(QueueRowLook::of(data, false, false, kNow).errorLineLimit, 2);
    data.needsSession = true;
    const QueueRowLook look = QueueRowLook::of(data, false, false, kNow);
    EXPECT_EQ(look.errorLineLimit, 0);
    EXPECT_EQ(look.errorText, data.errorMessage);
}

// A key joins the job's id with its status, so a status change looks like one key leaving and
// another arriving. Here job a goes from downloading to completed and job b is new: both keys of
// the new list count as added and the old key of a counts as removed. Byte progress is not part of
// a key, so it never makes the list differ.
TEST(QueueRowLookTest, AnimationKeysDiffByIdAndStatus)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QStringList before{queuerow::animationKey(a, DownloadStatus::downloading)};
    const QStringList after{queuerow::animationKey(a, DownloadStatus::completed),
                            queuerow::animationKey(b, DownloadStatus::queued)};
    const queuerow::KeyChange change = queuerow::diff(before, after);
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(change.added, after);
    EXPECT_EQ(change.removed, before);
    EXPECT_FALSE(queuerow::diff(after, after).changed) << "progress within one status changes nothing";
    EXPECT_TRUE(after[0].endsWith(QStringLiteral("-Completed")));
}

// ---- Byte progress of one part ----

QueueRowStage part(double downloaded, double total, bool estimated, bool started, bool finished)
{
    // Fixes the title and takes counts as doubles, so cases can pass fractions, negative values,
    // huge values and NaN.
    return QueueRowStage{QStringLiteral("Video"), downloaded, total, estimated, started, finished};
}

// Each case gives one stage and all that is shown for it. With 420'000 of 1'000'000 bytes the fill
// is 0.42, the state 42.0% and the rest 580 KB. A part that has not finished is held at 99.9%, so
// 1.5 MB of 1 MB never claims to be complete, and the rest stops at 0 B. Totals pass through whole
// bytes first: 0.5 becomes 0 and counts as no total, as NaN does, and 1e30 is cut to 2^62 bytes,
// shown as 4.61 EB.
TEST(ByteProgressTest, TextsBarAndAccessibilityValue)
{
    const struct {
        const char* name;
        QueueRowStage stage;
        const char* state;
        byteprogress::Bar bar;
        double fill;
        const char* leading;
        const char* trailing;
        const char* value;
    } cases[] = {
        {"waiting", part(0, 0, false, false, false), "Waiting", byteprogress::Bar::track, 0, "", "", "0 B downloaded"},
        {"running, no total", part(2'000'000, 0, false, true, false), "", byteprogress::Bar::indeterminate, 0,
         "2 MB downloaded", "", "2 MB downloaded"},
        {"finished, no total", part(2'000'000, 0, false, true, true), "", byteprogress::Bar::track, 0,
         "2 MB downloaded", "", "2 MB downloaded"},
        {"exact", part(420'000, 1'000'000, false, true, false), "42.0%", byteprogress::Bar::filled, 0.42,
         "420 KB / 1 MB", "580 KB left", "42.0%, 420 KB downloaded"},
        {"estimated", part(420'000, 1'000'000, true, true, false), "≈ 42.0%", byteprogress::Bar::filled, 0.42,
         "420 KB / ≈ 1 MB", "≈ 580 KB left", "Estimated ≈ 42.0%, 420 KB downloaded"},
        {"beyond the total", part(1'500'000, 1'000'000, false, true, false), "99.9%", byteprogress::Bar::filled, 0.999,
         "1.5 MB / 1 MB", "0 B left", "99.9%, 1.5 MB downloaded"},
        {"finished", part(1'000'000, 1'000'000, false, true, true), "100.0%", byteprogress::Bar::filled, 1.0,
         "1 MB / 1 MB", "0 B left", "100.0%, 1 MB downloaded"},
        {"finished before any report", part(0, 1'000'000, false, false, true), "0.0%", byteprogress::Bar::filled, 0,
         "0 B / 1 MB", "1 MB left", "0.0%, 0 B downloaded"},
        {"not started with a total", part(0, 1'000'000, false, false, false), "Waiting", byteprogress::Bar::filled, 0,
         "0 B / 1 MB", "1 MB left", "0.0%, 0 B downloaded"},
        {"negative and huge", part(-5, 1e30, false, true, false), "0.0%", byteprogress::Bar::filled, 0, "0 B / 4.61 EB",
         "4.61 EB left", "0.0%, 0 B downloaded"},
        {"not a number", part(std::nan(""), std::nan(""), false, true, false), "", byteprogress::Bar::indeterminate, 0,
         "0 B downloaded", "", "0 B downloaded"},
        {"a fraction of a byte", part(0, 0.5, false, true, false), "", byteprogress::Bar::indeterminate, 0,
         "0 B downloaded", "", "0 B downloaded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(byteprogress::stateText(c.stage), QString::fromUtf8(c.state));
        EXPECT_EQ(byteprogress::bar(c.stage), c.bar);
        // A fraction has a meaning only for a filled bar. For a track or an indeterminate bar the
        // fill column is a placeholder and is not compared.
        if (c.bar == byteprogress::Bar::filled) {
            EXPECT_DOUBLE_EQ(byteprogress::fillFraction(c.stage), c.fill);
        }
        // Likewise, the leading and trailing texts are compared only for stages that show details.
        if (byteprogress::showsDetails(c.stage)) {
            EXPECT_EQ(byteprogress::detailsLeading(c.stage), QString::fromUtf8(c.leading));
            EXPECT_EQ(byteprogress::detailsTrailing(c.stage), QString::fromUtf8(c.trailing));
        }
        EXPECT_EQ(byteprogress::accessibilityValue(c.stage), QString::fromUtf8(c.value));
    }
    // A known total is not enough for details: a part that has neither started nor received bytes
    // shows only that it is waiting.
    EXPECT_FALSE(byteprogress::showsDetails(part(0, 1000, false, false, false)));
}

// Negative values and NaN become 0, and fractions are cut, not rounded, so 12.9 gives 12. The
// upper limit is 2^62. 1e19 lies above the largest qint64, about 9.22e18, and converting such a
// double directly is undefined in C++, so the limit has to apply before the conversion.
TEST(ByteProgressTest, WholeBytesAreClampedToTwoToTheSixtySecond)
{
    EXPECT_EQ(byteprogress::wholeBytes(-1), 0);
    EXPECT_EQ(byteprogress::wholeBytes(std::nan("")), 0);
    EXPECT_EQ(byteprogress::wholeBytes(12.9), 12);
    EXPECT_EQ(byteprogress::wholeBytes(std::numeric_limits<double>::infinity()), qint64(1) << 62);
    EXPECT_EQ(byteprogress::wholeBytes(1e19), qint64(1) << 62);
}

// The curve runs from 0 to about 1 and takes its time in seconds, while the constant is in
// milliseconds, hence the division. A unit step with damping 0.78 overshoots by
// e^(-π·0.78/√(1-0.78²)), about 0.02, so a peak near 1.02 fits the bounds of 1 and 1.05. The end
// value matters because the animation stops there: a larger gap from 1 would show as a jump.
TEST(CompletionMarkTest, SpringSettlesAtFullSizeAndRevealRules)
{
    EXPECT_DOUBLE_EQ(completionmark::spring(0), 0);
    double peak = 0;
    // Samples every 5 ms, which is fine enough to catch the small overshoot. The loop reads only
    // the peak, so a dip after it would go unnoticed here.
    for (int ms = 0; ms <= completionmark::kSpringMs; ms += 5)
        peak = std::max(peak, completionmark::spring(ms / 1000.0));
    EXPECT_GT(peak, 1.0) << "a damping of 0.78 overshoots a little";
    EXPECT_LT(peak, 1.05);
    EXPECT_NEAR(completionmark::spring(completionmark::kSpringMs / 1000.0), 1.0, 0.001);

    // The badge appears without animation when the completion time is unknown, when it is at least
    // 2000 ms old, or when motion is reduced. 1999 ms still animates, and the last case shows that
    // reduced motion wins even at age zero.
    EXPECT_TRUE(completionmark::revealsAtOnce(std::nullopt, kNow, false));
    EXPECT_TRUE(completionmark::revealsAtOnce(kNow.addMSecs(-2000), kNow, false));
    EXPECT_FALSE(completionmark::revealsAtOnce(kNow.addMSecs(-1999), kNow, false));
    EXPECT_TRUE(completionmark::revealsAtOnce(kNow, kNow, true));
}

} // namespace
