/*
 * Checks how a download job turns a series of progress reports into what is shown to the user,
 * without running any tool. The helper line() builds one report, recordDownload folds it into the
 * part that progressPartKey picks, and the tests then read the stages, the status and the
 * displayed sizes. Reports build on each other, so their order within a test matters: counts,
 * totals and the retry allowance depend on what came before. The texts for times, rates and
 * statuses and the arithmetic of a single stage are checked on their own.
 */
#include "engine/ytdlp/DownloadJob.h"
#include "engine/common/ByteText.h"

#include "DownloadTestPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds one progress report; whatever is left out stays unknown, not zero. The speed is always
// set, so that CountsNeverGoBackExceptAfterARetry can see markRetrying clear it.
DownloadProgress line(qint64 downloaded, std::optional<qint64> total = std::nullopt,
                      std::optional<QString> formatID = std::nullopt, std::optional<QString> filename = std::nullopt,
                      bool finished = false, std::optional<qint64> estimate = std::nullopt)
{
    DownloadProgress p;
    p.downloaded = downloaded;
    p.total = total;
    p.estimatedTotal = estimate;
    p.finished = finished;
    p.filename = std::move(filename);
    p.formatID = std::move(formatID);
    p.speed = 1000.0;
    return p;
}

// The video size is exact (10,000) and the audio size only an estimate (2,000). Totals that still
// rest on the audio estimate must therefore be marked as estimates.
DownloadJob twoPartJob()
{
    return DownloadJob({.url = QUrl(QStringLiteral("https://example.com/v")),
                        .title = QStringLiteral("Clip"),
                        .formatSelector = QStringLiteral("137+140"),
                        .outputExtension = QStringLiteral("mkv"),
                        .expectedParts = 2,
                        .exactFirstPartBytes = 10'000,
                        .estimatedSecondPartBytes = 2'000,
                        .videoFormatID = QStringLiteral("137"),
                        .audioFormatID = QStringLiteral("140"),
                        .destination = QStringLiteral("/tmp")});
}

// Has no audio format and no estimate. Its exact size of 1,000 is small on purpose in
// TotalsThatDoNotFitAreDropped, where the counts exceed it.
DownloadJob singleJob()
{
    return DownloadJob({.url = QUrl(QStringLiteral("https://example.com/v")),
                        .formatSelector = QStringLiteral("18"),
                        .outputExtension = QStringLiteral("mp4"),
                        .expectedParts = 1,
                        .exactFirstPartBytes = 1'000,
                        .videoFormatID = QStringLiteral("18"),
                        .destination = QStringLiteral("/tmp")});
}

} // namespace

TEST(ByteTextTest, TimeAndRateTexts)
{
    // Fractions are cut off, not rounded (59.9 gives 0:59), and hours appear from 3600 on.
    // Negative values and NaN count as zero. Values too large for 64 bits stop at the largest
    // qint64, 9223372036854775807 seconds: 2562047788015215 hours and 1807 seconds, that is 30:07.
    const struct {
        double seconds;
        const char* text;
    } times[] = {{59.9, "0:59"},
                 {3599, "59:59"},
                 {3600, "1:00:00"},
                 {-5, "0:00"},
                 {NAN, "0:00"},
                 {61, "1:01"},
                 {36000 + 62, "10:01:02"},
                 {INFINITY, "2562047788015215:30:07"},
                 {1e300, "2562047788015215:30:07"}};
    for (const auto& c : times)
        EXPECT_EQ(ByteText::time(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    // Less than one whole byte, a negative rate and NaN all read as zero. Otherwise the fraction
    // is dropped (1500.9 becomes 1500), and infinity stops at the largest qint64.
    EXPECT_EQ(ByteText::rate(0.5), QStringLiteral("0 B/s"));
    EXPECT_EQ(ByteText::rate(-3), QStringLiteral("0 B/s"));
    EXPECT_EQ(ByteText::rate(NAN), QStringLiteral("0 B/s"));
    EXPECT_EQ(ByteText::rate(1500.9), ByteText::size(1500) + QStringLiteral("/s"));
    EXPECT_EQ(ByteText::rate(INFINITY), ByteText::size(std::numeric_limits<qint64>::max()) + QStringLiteral("/s"));
}

TEST(DownloadStatusTest, RawValuesAreTheDisplayTexts)
{
    EXPECT_EQ(rawValue(DownloadStatus::retrying), QStringLiteral("Refreshing link"));
    EXPECT_EQ(rawValue(DownloadStatus::finishing), QStringLiteral("Finishing"));
    EXPECT_EQ(rawValue(DownloadStatus::queued), QStringLiteral("Queued"));
}

// The initialisers give, in order, the downloaded count, the exact total, the estimated total,
// started and finished. Even 1000 of 1000 stays at 0.999 until finished is set, so a full bar
// always means a finished stage.
TEST(DownloadStageTest, FractionIsCappedUntilFinished)
{
    DownloadStage stage{999, 1000, std::nullopt, true, false};
    EXPECT_DOUBLE_EQ(*stage.fraction(), 0.999);
    stage.downloaded = 1000;
    EXPECT_DOUBLE_EQ(*stage.fraction(), 0.999);
    stage.finished = true;
    EXPECT_DOUBLE_EQ(*stage.fraction(), 1.0);

    // Without an exact total the estimate is used: 50 / 200 = 0.25, with 200 - 50 = 150 left. Both
    // sizes carry the estimate mark, while remainingBytes stays empty because it does not work
    // from an estimate.
    DownloadStage estimated{50, std::nullopt, 200, true, false};
    EXPECT_DOUBLE_EQ(*estimated.fraction(), 0.25);
    EXPECT_EQ(estimated.displayedTotal(), (DisplaySize{200, true}));
    EXPECT_EQ(estimated.displayedRemaining(), (DisplaySize{150, true}));
    EXPECT_FALSE(estimated.remainingBytes());

    // A total of zero counts as unknown; there is no fraction rather than a division by zero.
    DownloadStage empty{10, 0, std::nullopt, true, false};
    EXPECT_FALSE(empty.fraction());
    EXPECT_FALSE((DownloadStage{}).fraction());
}

TEST(DownloadJobTest, PartKeys)
{
    const DownloadJob two = twoPartJob();
    const DownloadJob one = singleJob();
    const struct {
        const DownloadJob* job;
        std::optional<QString> formatID;
        std::optional<QString> filename;
        // Empty when the report belongs to no part, as with captions or a foreign format. Caption
        // file names are ruled out first, even beside a matching format ID, in capitals or under
        // ".part". With two parts the key comes from the ID, or else from the ".f137." piece of
        // the file name; with one part it is "single".
        std::optional<QString> key;
    } cases[] = {
        {&two, QStringLiteral("140"), std::nullopt, QStringLiteral("140")},
        {&two, QStringLiteral("137"), QStringLiteral("/d/x.f137.mp4.part"), QStringLiteral("137")},
        {&two, std::nullopt, QStringLiteral("/d/Clip [x].f137.mp4"), QStringLiteral("137")},
        {&two, std::nullopt, QStringLiteral("/d/Clip [x].f140.m4a.part"), QStringLiteral("140")},
        {&two, QStringLiteral("22"), QStringLiteral("/d/other.mp4"), std::nullopt},
        {&two, std::nullopt, std::nullopt, std::nullopt},
        {&two, QStringLiteral("140"), QStringLiteral("/d/x.en.vtt"), std::nullopt},
        {&one, std::nullopt, QStringLiteral("/d/x.en.srt.part"), std::nullopt},
        {&one, std::nullopt, QStringLiteral("/d/x.EN.SRV3"), std::nullopt},
        {&one, std::nullopt, QStringLiteral("/d/x.json3"), std::nullopt},
        {&one, std::nullopt, QStringLiteral("/d/x.mp4.part"), QStringLiteral("single")},
        {&one, QStringLiteral("NA-like"), std::nullopt, QStringLiteral("single")},
        // A folder named like a caption file does not make the file one.
        {&one, std::nullopt, QStringLiteral("/d/subs.srt/x.mp4"), QStringLiteral("single")},
    };
    for (const auto& c : cases) {
        DownloadProgress p = line(1, std::nullopt, c.formatID, c.filename);
        EXPECT_EQ(c.job->progressPartKey(p), c.key) << c.filename.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(DownloadJobTest, TwoPartsFinishTogether)
{
    DownloadJob job = twoPartJob();
    job.recordDownload(line(4'000, 10'000, QStringLiteral("137")));
    EXPECT_EQ(job.status, DownloadStatus::downloading);
    EXPECT_FALSE(job.isDownloadingAudio());
    EXPECT_EQ(job.videoStage().total, 10'000);
    EXPECT_FALSE(job.audioStage().started);
    // The audio stage falls back on the analysis estimate; the overall total is an estimate then.
    EXPECT_EQ(job.displayedTotal(), (DisplaySize{12'000, true}));
    // 10,000 for the video plus the estimated 2,000 for the audio, less the 4,000 received.
    EXPECT_EQ(job.displayedRemaining(), (DisplaySize{8'000, true}));
    EXPECT_TRUE(job.remainingIsOverall());

    job.recordDownload(line(10'000, 10'000, QStringLiteral("137"), QStringLiteral("/d/x.f137.mp4"), true));
    EXPECT_EQ(job.status, DownloadStatus::downloading); // one finished part alone is not enough
    // The reported 1,500 replaces the estimate of 2,000, so the total becomes 10,000 + 1,500 =
    // 11,500 and loses its estimate mark. The transferred bytes are 10,000 + 500.
    job.recordDownload(line(500, 1'500, QStringLiteral("140")));
    EXPECT_TRUE(job.isDownloadingAudio());
    EXPECT_EQ(job.displayedTotal(), (DisplaySize{11'500, false}));
    EXPECT_EQ(job.transferredBytes(), 10'500);
    // This report names no total, yet the stage must end with 1,500. Both parts are now finished,
    // which moves the job to finishing.
    job.recordDownload(line(1'500, std::nullopt, QStringLiteral("140"), std::nullopt, true));
    EXPECT_EQ(job.status, DownloadStatus::finishing);
    EXPECT_DOUBLE_EQ(*job.audioStage().fraction(), 1.0);
    EXPECT_EQ(job.audioStage().total, 1'500);
}

TEST(DownloadJobTest, CountsNeverGoBackExceptAfterARetry)
{
    DownloadJob job = twoPartJob();
    job.recordDownload(line(5'000'000, std::nullopt, QStringLiteral("137")));
    job.recordDownload(line(300, std::nullopt, QStringLiteral("140")));
    // Lower than the 5,000,000 already counted for this part, so the count stays.
    job.recordDownload(line(4'000'000, std::nullopt, QStringLiteral("137")));
    EXPECT_EQ(job.videoStage().downloaded, 5'000'000);
    // The exact first-part size (10,000) is below the count: no total.
    EXPECT_FALSE(job.videoStage().total);

    job.markRetrying(1);
    EXPECT_EQ(job.status, DownloadStatus::retrying);
    EXPECT_EQ(job.retryCount, 1);
    EXPECT_FALSE(job.speedBytesPerSecond);
    EXPECT_EQ(job.videoStage().downloaded, 5'000'000); // kept until its next line
    // The first report of a part after a retry may lower its count. At 1,000 the exact size of
    // 10,000 fits again and returns as the total.
    job.recordDownload(line(1'000, std::nullopt, QStringLiteral("137")));
    EXPECT_EQ(job.videoStage().downloaded, 1'000);
    EXPECT_EQ(job.videoStage().total, 10'000);
    EXPECT_EQ(job.audioStage().downloaded, 300); // no new line: old count stays
    EXPECT_EQ(job.status, DownloadStatus::downloading);
    // The allowance was used up by the report before, so 900 no longer lowers the count.
    job.recordDownload(line(900, std::nullopt, QStringLiteral("137")));
    EXPECT_EQ(job.videoStage().downloaded, 1'000);
}

TEST(DownloadJobTest, TotalsThatDoNotFitAreDropped)
{
    DownloadJob job = singleJob();
    job.recordDownload(line(2'000, 1'500)); // total below the count, exact job size too small
    EXPECT_FALSE(job.singleStage().total);
    EXPECT_FALSE(job.displayedTotal());
    // The estimate is above the count and is accepted: 5,000 - 2,100 leaves 2,900.
    job.recordDownload(line(2'100, std::nullopt, std::nullopt, std::nullopt, false, 5'000));
    EXPECT_EQ(job.singleStage().estimatedTotal, 5'000);
    EXPECT_EQ(job.displayedTotal(), (DisplaySize{5'000, true}));
    EXPECT_EQ(job.displayedRemaining(), (DisplaySize{2'900, true}));
    // A finished part without a total takes its own count as the exact size, and the estimate of
    // 5,000 no longer shows.
    job.recordDownload(line(2'200, std::nullopt, std::nullopt, std::nullopt, true));
    EXPECT_EQ(job.status, DownloadStatus::finishing);
    EXPECT_EQ(job.displayedTotal(), (DisplaySize{2'200, false}));

    // Sums beyond 64 bits are not shown.
    DownloadJob huge = twoPartJob();
    // Each total fits in 64 bits alone, but two of them exceed the largest qint64. The sum must be
    // left out, not wrap round to a negative size.
    const qint64 big = std::numeric_limits<qint64>::max() - 10;
    huge.recordDownload(line(1, big, QStringLiteral("137")));
    huge.recordDownload(line(1, big, QStringLiteral("140")));
    EXPECT_FALSE(huge.displayedTotal());
}

TEST(DownloadJobTest, ResetForRetryClearsProgressAndOutcome)
{
    DownloadJob job = singleJob();
    // Kept to show that a retry is the same job: resetForRetry clears progress, error, file and
    // retry count but not the ID, while each new job gets a different one.
    const QUuid id = job.id;
    job.recordDownload(line(10, 100));
    job.status = DownloadStatus::failed;
    job.errorMessage = QStringLiteral("boom");
    job.needsSession = true;
    job.fileURL = QStringLiteral("/tmp/x.mp4");
    job.retryCount = 2;
    job.resetForRetry();
    EXPECT_EQ(job.status, DownloadStatus::queued);
    EXPECT_FALSE(job.singleStage().started);
    EXPECT_FALSE(job.errorMessage);
    EXPECT_FALSE(job.fileURL);
    EXPECT_FALSE(job.needsSession);
    EXPECT_EQ(job.retryCount, 0);
    EXPECT_EQ(job.id, id);
    EXPECT_NE(DownloadJob().id, DownloadJob().id);
    EXPECT_EQ(DownloadJob().outputTemplate.size(), 63);
}
