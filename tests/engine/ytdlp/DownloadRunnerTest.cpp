// The download runner against the real yt-dlp and ffmpeg, served by the loopback HTTP server.
#include "engine/ytdlp/DownloadRunner.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "engine/ytdlp/Captions.h"
#include "engine/ytdlp/DownloadedFileCheck.h"
#include "platform/Files.h"
#include "platform/MainThread.h"
#include "platform/ProcessHandle.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "platform/TempFolders.h"
#include "platform/UnfinishedOutputs.h"

#include "ChildScenario.h"
#include "FileState.h"
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "SmallDisk.h"
#include "StandInTool.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include "DownloadTestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>

#include <unistd.h>

using namespace vantle::test;

namespace {

// What the four callbacks delivered, in order, on the main thread.
struct Recorder {
    QStringList events; // "launched", "progress", "retrying 1", "completed"
    QList<DownloadProgress> progress;
    QList<int> retries;
    std::shared_ptr<platform::ProcessHandle> process;
    std::optional<DownloadResult> result;
    DownloadJob folded; // the job with every progress line folded in, as the queue does it

    void start(const DownloadJob& job, const std::shared_ptr<DownloadTaskControl>& control, QObject* receiver,
               std::function<void(Recorder&)> onProgress = {}, std::function<void(Recorder&)> onRetrying = {})
    {
        folded = job;
        YTDLPService::start(
            job, control, receiver,
            [this](const std::shared_ptr<platform::ProcessHandle>& p) {
                EXPECT_TRUE(platform::isMainThread());
                events << QStringLiteral("launched");
                process = p;
            },
            [this, onProgress](const DownloadProgress& p) {
                events << QStringLiteral("progress");
                progress << p;
                folded.recordDownload(p);
                if (onProgress)
                    onProgress(*this);
            },
            [this, onRetrying](int n) {
                events << QStringLiteral("retrying %1").arg(n);
                retries << n;
                folded.markRetrying(n);
                if (onRetrying)
                    onRetrying(*this);
            },
            [this](const DownloadResult& r) {
                events << QStringLiteral("completed");
                result = r;
            });
    }

    bool waitForResult(int timeoutMs = 120000)
    {
        return waitUntil([this] { return result.has_value(); }, timeoutMs);
    }
};

class DownloadRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::useFreshSettings();
        ASSERT_TRUE(destination.isValid());
        urls = MediaFixtures::serveAll(server);
    }

    DownloadJob job(const QString& url, const QString& selector, int parts, const QString& extension)
    {
        DownloadJob j({.url = QUrl(url),
                       .title = QStringLiteral("Clip"),
                       .formatSelector = selector,
                       .outputExtension = extension,
                       .expectedParts = parts,
                       .destination = destination.path(),
                       .outputTemplate = QStringLiteral("%(title)s.%(ext)s")});
        if (parts == 2) {
            const QStringList ids = selector.split(QLatin1Char('+'));
            j.videoFormatID = ids.value(0);
            j.audioFormatID = ids.value(1);
        }
        return j;
    }

    QStringList destinationFiles() const { return QDir(destination.path()).entryList(QDir::Files, QDir::Name); }

    LoopbackHttpServer server;
    MediaFixtures::Urls urls;
    QTemporaryDir destination;
    QObject owner;
    std::shared_ptr<DownloadTaskControl> control = std::make_shared<DownloadTaskControl>();
};

QString sizeLimitText()
{
    return QStringLiteral(
        "The source exceeded the recipe\u2019s download size limit. Increase the limit or choose a smaller format.");
}

// Signalled children may linger a moment as zombies until their new parent reaps them.
bool processGroupIsGone(qint64 pid)
{
    QElapsedTimer timer;
    timer.start();
    while (!(::kill(-static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)) {
        if (timer.elapsed() > 5000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

TEST_F(DownloadRunnerTest, DashVideoAndAudioPartsMerge)
{
    Recorder rec;
    rec.start(job(urls.dash, QStringLiteral("0+3"), 2, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(rec.result->succeeded()) << rec.result->errorDescription().toStdString();

    EXPECT_EQ(rec.events.first(), QStringLiteral("launched"));
    EXPECT_EQ(rec.events.last(), QStringLiteral("completed"));
    EXPECT_EQ(rec.events.count(QStringLiteral("completed")), 1);
    QSet<QString> keys;
    for (const DownloadProgress& p : rec.progress)
        keys.insert(*rec.folded.progressPartKey(p));
    EXPECT_EQ(keys, (QSet<QString>{QStringLiteral("0"), QStringLiteral("3")}));
    EXPECT_EQ(rec.folded.status, DownloadStatus::finishing);
    EXPECT_TRUE(rec.folded.videoStage().finished);
    EXPECT_TRUE(rec.folded.audioStage().finished);
    EXPECT_GT(rec.folded.transferredBytes(), 0);

    const DownloadedMedia& media = *rec.result->media;
    EXPECT_EQ(media.file, QDir(destination.path()).filePath(QStringLiteral("manifest.mp4")));
    EXPECT_TRUE(QFileInfo::exists(media.file));
    EXPECT_EQ(media.info.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(media.info.audioCodec, QStringLiteral("aac"));
    EXPECT_FALSE(media.requiresConversion);
    // The part files are gone after the merge.
    EXPECT_EQ(destinationFiles(), QStringList{QStringLiteral("manifest.mp4")});
}

// Bytes a file of that size takes on a small disk (a tmpfs counts whole pages).
static qint64 diskBytes(qint64 fileBytes)
{
    const qint64 page = ::getpagesize();
    return (fileBytes + page - 1) / page * page;
}

// The bytes of one DASH stream of the fixture as yt-dlp writes it (its init segment and its chunks), and
// of its largest chunk (yt-dlp fetches each chunk into a file of its own before appending it).
struct DashStreamBytes {
    qint64 whole = 0;
    qint64 largestChunk = 0;
};
static DashStreamBytes dashStreamBytes(int stream)
{
    DashStreamBytes bytes;
    const QDir folder(MediaFixtures::dashFolder());
    const QStringList names = folder.entryList(
        {QStringLiteral("init-stream%1.*").arg(stream), QStringLiteral("chunk-stream%1-*").arg(stream)}, QDir::Files);
    for (const QString& name : names) {
        const qint64 size = QFileInfo(folder.filePath(name)).size();
        bytes.whole += size;
        bytes.largestChunk = std::max(bytes.largestChunk, size);
    }
    return bytes;
}

// How far the file plays: its packets read to the end by ffmpeg, nothing decoded.
static double playableSeconds(const QString& file)
{
    auto control = std::make_shared<DownloadTaskControl>();
    return DownloadedFileCheck::readableLength(
               YTDLPService::requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg")), file, control)
        .value_or(0);
}

// Downloads into a small disk whose free space takes the downloaded sources but not the result that ffmpeg
// makes of them (yt-dlp's merge, its audio step): the first run fails with the disk named and leaves
// nothing under the final name; with space freed, the same job completes from the kept sources.
class DownloadRunnerFullDiskTest : public DownloadRunnerTest {
protected:
    DownloadJob jobOnDisk(const QString& url, const QString& selector, int parts, const QString& extension)
    {
        DownloadJob j = job(url, selector, parts, extension);
        j.destination = folder;
        return j;
    }

    QStringList files() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    void expectDiskFullAndRetry(const DownloadJob& j, const QString& finalName, const QStringList& sources)
    {
        Recorder first;
        first.start(j, control, &owner);
        ASSERT_TRUE(first.waitForResult());
        ASSERT_FALSE(first.result->succeeded()) << files().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(first.result->errorDescription(), platform::files::writeFailureText(ENOSPC, folder));
        EXPECT_TRUE(first.result->errorDescription().contains(folder));
        // Nothing broken under the final name nor beside it; the downloaded sources stay for a retry.
        QStringList expected = sources;
        expected.sort();
        EXPECT_EQ(files(), expected) << finalName.toStdString();

        disk.removeFiller();
        Recorder again;
        again.start(j, std::make_shared<DownloadTaskControl>(), &owner);
        ASSERT_TRUE(again.waitForResult());
        ASSERT_TRUE(again.result->succeeded()) << again.result->errorDescription().toStdString();
        const QString file = QDir(folder).filePath(finalName);
        EXPECT_EQ(again.result->media->file, file);
        // Whole: it plays as long as the served clip (2 s), and only the result is left.
        EXPECT_NEAR(playableSeconds(file), 2.0, 0.1);
        EXPECT_EQ(files(), QStringList{finalName});
    }

    SmallDisk disk{4 * 1024 * 1024};
    QString folder = disk.path() + QStringLiteral("/Downloads");
};

TEST_F(DownloadRunnerFullDiskTest, AMergeThatDoesNotFitLeavesNoBrokenFileAndRetryCompletes)
{
    VANTLE_REQUIRE_SMALL_DISK();
    ASSERT_TRUE(disk.isMounted());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Room for both parts, with the chunk being fetched and yt-dlp's small resume note beside them; the
    // merged file, as large as both parts, does not fit in what is left.
    const DashStreamBytes video = dashStreamBytes(0);
    const DashStreamBytes audio = dashStreamBytes(3);
    const qint64 fetching = diskBytes(std::max(video.largestChunk, audio.largestChunk)) + 2 * ::getpagesize();
    ASSERT_LT(fetching, video.whole + audio.whole);
    ASSERT_TRUE(disk.leaveFree(diskBytes(video.whole) + diskBytes(audio.whole) + fetching));
    expectDiskFullAndRetry(jobOnDisk(urls.dash, QStringLiteral("0+3"), 2, QStringLiteral("mp4")),
                           QStringLiteral("manifest.mp4"),
                           {QStringLiteral("manifest.f0.mp4"), QStringLiteral("manifest.f3.m4a")});
}

TEST_F(DownloadRunnerFullDiskTest, AnMp3ThatDoesNotFitIsNotSavedAndRetryCompletes)
{
    VANTLE_REQUIRE_SMALL_DISK();
    ASSERT_TRUE(disk.isMounted());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Room for the page's clip and one page of the MP3.
    const qint64 source = QFileInfo(QDir(MediaFixtures::htmlFolder()).filePath(QStringLiteral("clip.mp4"))).size();
    ASSERT_TRUE(disk.leaveFree(diskBytes(source) + ::getpagesize()));
    DownloadJob j = jobOnDisk(urls.page, QStringLiteral("bestaudio/best"), 1, QStringLiteral("mp3"));
    j.audioOnly = true;
    expectDiskFullAndRetry(j, QStringLiteral("Loopback Clip (1).mp3"), {QStringLiteral("Loopback Clip (1).mp4")});
}

TEST_F(DownloadRunnerFullDiskTest, WithoutFFmpegsReportsTheResultItselfIsChecked)
{
    VANTLE_REQUIRE_SMALL_DISK();
    ASSERT_TRUE(disk.isMounted());
    ASSERT_TRUE(QDir().mkpath(folder));
    // No temporary folder for ffmpeg's error lines: the MP3 cut short is caught by reading it to its end.
    const QByteArray temporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(disk.path() + QStringLiteral("/missing")));
    const auto restore = qScopeGuard([&temporary] { qputenv("TMPDIR", temporary); });
    const qint64 source = QFileInfo(QDir(MediaFixtures::htmlFolder()).filePath(QStringLiteral("clip.mp4"))).size();
    ASSERT_TRUE(disk.leaveFree(diskBytes(source) + ::getpagesize()));
    DownloadJob j = jobOnDisk(urls.page, QStringLiteral("bestaudio/best"), 1, QStringLiteral("mp3"));
    j.audioOnly = true;
    expectDiskFullAndRetry(j, QStringLiteral("Loopback Clip (1).mp3"), {QStringLiteral("Loopback Clip (1).mp4")});
}

TEST(DownloadedFileCheckTest, AnMp3CutShortDoesNotReachItsHeaderLength)
{
    // ffmpeg writes the MP3's length into its first frame, so a file cut short still claims all of it.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString cut = folder.filePath(QStringLiteral("cut.mp3"));
    ASSERT_TRUE(QFile::copy(MediaFixtures::mp3(), cut));
    ASSERT_TRUE(QFile::resize(cut, QFileInfo(cut).size() / 3));
    const QString ffmpeg = YTDLPService::requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));
    auto control = std::make_shared<DownloadTaskControl>();

    const std::optional<double> whole = DownloadedFileCheck::readableLength(ffmpeg, MediaFixtures::mp3(), control);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(DownloadedFileCheck::reachesHeaderLength(*whole, 2.0)) << *whole;
    const std::optional<double> part = DownloadedFileCheck::readableLength(ffmpeg, cut, control);
    ASSERT_TRUE(part);
    EXPECT_FALSE(DownloadedFileCheck::reachesHeaderLength(*part, 2.0)) << *part;
    // Not media at all.
    const QString text = folder.filePath(QStringLiteral("notes.mp4"));
    ASSERT_TRUE(platform::files::writeWholeFile(text, "not media", false));
    EXPECT_FALSE(DownloadedFileCheck::readableLength(ffmpeg, text, control));
}

TEST_F(DownloadRunnerTest, HlsMuxedIsOnePart)
{
    Recorder rec;
    rec.start(job(urls.hls, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(rec.result->succeeded()) << rec.result->errorDescription().toStdString();
    ASSERT_FALSE(rec.progress.isEmpty());
    for (const DownloadProgress& p : rec.progress)
        EXPECT_EQ(rec.folded.progressPartKey(p), QStringLiteral("single"));
    EXPECT_EQ(rec.folded.status, DownloadStatus::finishing);
    EXPECT_TRUE(rec.folded.singleStage().finished);
    EXPECT_TRUE(rec.result->media->file.endsWith(QLatin1String(".mp4")));
    EXPECT_EQ(rec.result->media->info.height, 360);
    EXPECT_FALSE(rec.result->media->requiresConversion);
}

TEST_F(DownloadRunnerTest, AudioOnlyMp3WithCaptions)
{
    DownloadJob j = job(urls.page, QStringLiteral("bestaudio/best"), 1, QStringLiteral("mp3"));
    j.audioOnly = true;
    j.subtitleTrack = SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false};
    Recorder rec;
    rec.start(j, control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(rec.result->succeeded()) << rec.result->errorDescription().toStdString();
    for (const DownloadProgress& p : rec.progress) {
        // Caption downloads report progress too; none of it reaches the owner.
        EXPECT_FALSE(p.filename.value_or(QString()).contains(QLatin1String(".vtt")));
        EXPECT_FALSE(p.filename.value_or(QString()).contains(QLatin1String(".srt")));
    }
    const DownloadedMedia& media = *rec.result->media;
    EXPECT_TRUE(media.file.endsWith(QLatin1String(".mp3")));
    EXPECT_EQ(media.info.audioCodec, QStringLiteral("mp3"));
    EXPECT_FALSE(media.requiresConversion);
    bool hasSrt = false;
    for (const QString& name : destinationFiles())
        hasSrt = hasSrt || name.endsWith(QLatin1String(".en.srt"));
    EXPECT_TRUE(hasSrt) << destinationFiles().join(QLatin1Char(',')).toStdString();
    // Neither the downloaded video nor the downloaded captions stay beside the results.
    EXPECT_EQ(destinationFiles().size(), 2) << destinationFiles().join(QLatin1Char(',')).toStdString();
}

TEST_F(DownloadRunnerTest, RefusedOnceThenRepeated)
{
    server.failFirst(QStringLiteral("/media/small.mp4"), 1);
    Recorder rec;
    rec.start(job(urls.smallMp4, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(rec.result->succeeded()) << rec.result->errorDescription().toStdString();
    EXPECT_EQ(rec.retries, QList<int>{1});
    EXPECT_EQ(rec.events.count(QStringLiteral("launched")), 2);
    EXPECT_EQ(rec.folded.retryCount, 1);
}

TEST_F(DownloadRunnerTest, RefusedThreeTimesFails)
{
    server.failFirst(QStringLiteral("/media/small.mp4"), 3);
    Recorder rec;
    QElapsedTimer timer;
    timer.start();
    rec.start(job(urls.smallMp4, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    EXPECT_GE(timer.elapsed(), 2900); // the 1 s and 2 s pauses
    EXPECT_EQ(rec.retries, (QList<int>{1, 2}));
    EXPECT_EQ(rec.events.count(QStringLiteral("launched")), 3);
    ASSERT_FALSE(rec.result->succeeded());
    EXPECT_FALSE(rec.result->isCancelled());
    EXPECT_FALSE(rec.result->needsSessionSettings());
    EXPECT_TRUE(rec.result->errorDescription().contains(QLatin1String("403")))
        << rec.result->errorDescription().toStdString();
}

TEST_F(DownloadRunnerTest, CancelDuringTheRetryPause)
{
    server.failFirst(QStringLiteral("/media/small.mp4"), 5);
    Recorder rec;
    rec.start(job(urls.smallMp4, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner, {},
              [this](Recorder&) { control->cancel(); });
    ASSERT_TRUE(rec.waitForResult());
    EXPECT_EQ(rec.retries, QList<int>{1});
    EXPECT_TRUE(rec.result->isCancelled());
    EXPECT_EQ(rec.events.count(QStringLiteral("launched")), 1);
}

TEST_F(DownloadRunnerTest, ToolFailureIsPassedOn)
{
    Recorder rec;
    rec.start(job(server.url(QStringLiteral("/media/missing.mp4")), QStringLiteral("best"), 1, QStringLiteral("mp4")),
              control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_FALSE(rec.result->succeeded());
    EXPECT_TRUE(rec.retries.isEmpty());
    const QString text = rec.result->errorDescription();
    EXPECT_TRUE(text.contains(QLatin1String("404"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QLatin1String("ERROR:"))) << text.toStdString();
}

TEST_F(DownloadRunnerTest, SizeLimitStopsTheParts)
{
    // DASH fragments have no size known in advance: the runner's own count stops yt-dlp. Every fragment is
    // below 85,000 bytes, the video part alone above.
    DownloadJob j = job(urls.dash, QStringLiteral("0+3"), 2, QStringLiteral("mp4"));
    j.maximumSourceBytes = 85'000;
    Recorder rec;
    rec.start(j, control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_FALSE(rec.result->succeeded());
    EXPECT_EQ(rec.result->errorDescription(), sizeLimitText());
    ASSERT_FALSE(rec.progress.isEmpty());
    EXPECT_GT(rec.progress.last().downloaded, 85'000); // the report that passed the limit still arrives
    EXPECT_FALSE(QFileInfo::exists(QDir(destination.path()).filePath(QStringLiteral("manifest.mp4"))));
    ASSERT_TRUE(rec.process);
    EXPECT_TRUE(rec.process->terminationRequested());
}

TEST_F(DownloadRunnerTest, SizeLimitBelowOneFragmentLeavesNoTruncatedFile)
{
    // yt-dlp refuses each fragment larger than "--max-filesize"; skipping it would merge a truncated file.
    DownloadJob j = job(urls.dash, QStringLiteral("0+3"), 2, QStringLiteral("mp4"));
    j.maximumSourceBytes = 20'000;
    Recorder rec;
    rec.start(j, control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    EXPECT_EQ(rec.result->errorDescription(), sizeLimitText());
    EXPECT_FALSE(QFileInfo::exists(QDir(destination.path()).filePath(QStringLiteral("manifest.mp4"))))
        << destinationFiles().join(QLatin1Char(',')).toStdString();
}

TEST_F(DownloadRunnerTest, SizeLimitSkippedSilentlyByTheTool)
{
    // A direct file announces its size: "--max-filesize" skips it without an error and without a result.
    DownloadJob j = job(urls.mp4, QStringLiteral("best"), 1, QStringLiteral("mp4"));
    j.maximumSourceBytes = QFileInfo(MediaFixtures::mp4()).size() / 2;
    Recorder rec;
    rec.start(j, control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_FALSE(rec.result->succeeded());
    EXPECT_EQ(rec.result->errorDescription(), sizeLimitText());
    EXPECT_TRUE(destinationFiles().isEmpty()) << destinationFiles().join(QLatin1Char(',')).toStdString();
}

// The second segment of both HLS variants.
const QStringList secondSegments{QStringLiteral("/hls/v0_001.ts"), QStringLiteral("/hls/v1_001.ts")};

TEST_F(DownloadRunnerTest, AFragmentRefusedOnceStillGivesTheWholeFile)
{
    for (const QString& segment : secondSegments)
        server.failFirst(segment, 1);
    Recorder rec;
    rec.start(job(urls.hls, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(rec.result->succeeded()) << rec.result->errorDescription().toStdString();
    // Both segments, the full two seconds.
    EXPECT_GE(rec.result->media->info.duration.value_or(0), 1.9);
}

TEST_F(DownloadRunnerTest, AFragmentAlwaysRefusedIsARefusalWithOrWithoutASizeCap)
{
    // Without a cap yt-dlp would skip the fragment and report a file with a hole as finished; under a cap
    // the refusal must not read as the size limit. Either way: the 1 s and 2 s repeats, then the refusal
    // itself, and nothing under a final name.
    for (const QString& segment : secondSegments)
        server.failFirst(segment, 1000);
    for (const std::optional<qint64> cap : {std::optional<qint64>(), std::optional<qint64>(50'000'000)}) {
        SCOPED_TRACE(cap ? "with a size cap" : "without a size cap");
        DownloadJob j = job(urls.hls, QStringLiteral("best"), 1, QStringLiteral("mp4"));
        j.maximumSourceBytes = cap;
        Recorder rec;
        QElapsedTimer timer;
        timer.start();
        rec.start(j, control, &owner);
        ASSERT_TRUE(rec.waitForResult());
        ASSERT_FALSE(rec.result->succeeded());
        EXPECT_EQ(rec.retries, (QList<int>{1, 2}));
        EXPECT_GE(timer.elapsed(), 2900);
        const QString text = rec.result->errorDescription();
        EXPECT_NE(text, sizeLimitText());
        EXPECT_TRUE(text.contains(QLatin1String("403"))) << text.toStdString();
        for (const QString& name : destinationFiles())
            EXPECT_TRUE(name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".ytdl")))
                << name.toStdString();
    }
}

TEST_F(DownloadRunnerTest, AFragmentCutOffIsAFailureWithoutRepeats)
{
    // A segment whose transfer always drops: not a refusal, so no 403 repeats; and not a success with a
    // hole in the file either.
    for (const QString& segment : secondSegments)
        server.cutAfter(segment, 100, 1000);
    Recorder rec;
    rec.start(job(urls.hls, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_FALSE(rec.result->succeeded());
    EXPECT_TRUE(rec.retries.isEmpty());
    EXPECT_NE(rec.result->errorDescription(), sizeLimitText());
    EXPECT_FALSE(QFileInfo::exists(QDir(destination.path()).filePath(QStringLiteral("master.mp4"))))
        << destinationFiles().join(QLatin1Char(',')).toStdString();
}

TEST_F(DownloadRunnerTest, CancelStopsTheWholeProcessGroup)
{
    server.throttle(QStringLiteral("/media/clip.mp4"), 20'000);
    Recorder rec;
    QElapsedTimer sinceCancel;
    rec.start(job(urls.mp4, QStringLiteral("best"), 1, QStringLiteral("mp4")), control, &owner, [&](Recorder& r) {
        if (sinceCancel.isValid())
            return;
        // What the queue does: flag the control, then stop the process it was given.
        sinceCancel.start();
        control->cancel();
        r.process->terminate();
    });
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 10'000);
    EXPECT_TRUE(rec.result->isCancelled()) << rec.result->errorDescription().toStdString();
    EXPECT_FALSE(rec.process->isRunning());
    EXPECT_TRUE(processGroupIsGone(rec.process->pid()));
    // The partial file stays resumable under its ".part" name; nothing under the final name.
    EXPECT_FALSE(QFileInfo::exists(QDir(destination.path()).filePath(QStringLiteral("clip.mp4"))));
}

// yt-dlp's audio step for a six-minute clip, stopped while it writes the MP3 under its final name: the
// download is cancelled, nothing stays under the final name, the downloaded source stays, and the same job
// again (Retry) makes the whole MP3 from it instead of taking the cut one for done.
TEST_F(DownloadRunnerTest, AnMp3StepCancelledLeavesNothingAndRetryMakesItWhole)
{
    server.addFile(QStringLiteral("/media/long-audio.flac"), MediaFixtures::longAudio());
    DownloadJob j = job(server.url(QStringLiteral("/media/long-audio.flac")), QStringLiteral("bestaudio/best"), 1,
                        QStringLiteral("mp3"));
    j.audioOnly = true;
    const QString mp3 = QDir(destination.path()).filePath(QStringLiteral("long-audio.mp3"));
    Recorder first;
    first.start(j, control, &owner);
    // The step runs once its file has something in it.
    ASSERT_TRUE(waitUntil([&] { return first.result.has_value() || QFileInfo(mp3).size() > 0; }));
    ASSERT_FALSE(first.result.has_value()) << first.result->errorDescription().toStdString();
    ASSERT_TRUE(first.process);
    control->cancel();
    first.process->terminate();
    ASSERT_TRUE(first.waitForResult());
    EXPECT_TRUE(first.result->isCancelled()) << first.result->errorDescription().toStdString();
    EXPECT_TRUE(processGroupIsGone(first.process->pid()));
    EXPECT_EQ(destinationFiles(), QStringList{QStringLiteral("long-audio.flac")});

    Recorder again;
    again.start(j, std::make_shared<DownloadTaskControl>(), &owner);
    ASSERT_TRUE(again.waitForResult());
    ASSERT_TRUE(again.result->succeeded()) << again.result->errorDescription().toStdString();
    EXPECT_EQ(again.result->media->file, mp3);
    EXPECT_NEAR(playableSeconds(mp3), MediaFixtures::longAudioSeconds, 1.0);
    EXPECT_EQ(destinationFiles(), QStringList{QStringLiteral("long-audio.mp3")});
}

// ---- The application killed during the audio step, then started again ----

namespace {

DownloadJob longAudioJob(const QString& url, const QString& destination)
{
    return DownloadJob({.url = QUrl(url),
                        .title = QStringLiteral("Clip"),
                        .formatSelector = QStringLiteral("bestaudio/best"),
                        .audioOnly = true,
                        .outputExtension = QStringLiteral("mp3"),
                        .destination = destination,
                        .outputTemplate = QStringLiteral("%(title)s.%(ext)s")});
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The child's part: a download of the long clip as MP3, until its audio step writes the MP3 and has noted it;
// then it tells its yt-dlp's process and its state folder and waits to be killed.
TEST(DownloadRunnerKillScenario, DISABLED_KilledDuringTheMp3Step)
{
    const QString dir = ChildScenario::folder();
    const QString url = qEnvironmentVariable("VANTLE_DOWNLOAD_URL");
    ASSERT_FALSE(dir.isEmpty() || url.isEmpty());
    const QString mp3 = dir + QStringLiteral("/Downloads/long-audio.mp3");
    const QString notes = platform::UnfinishedOutputs::folder();
    const auto noted = [&] {
        for (const QString& name : QDir(notes).entryList({QStringLiteral("*.entry")}, QDir::Files)) {
            if (readText(notes + QLatin1Char('/') + name).contains(QFile::encodeName(mp3)))
                return true;
        }
        return false;
    };
    QObject owner;
    Recorder rec;
    rec.start(longAudioJob(url, dir + QStringLiteral("/Downloads")), std::make_shared<DownloadTaskControl>(), &owner);
    ASSERT_TRUE(
        waitUntil([&] { return rec.result.has_value() || (rec.process && QFileInfo(mp3).size() > 0 && noted()); }));
    ASSERT_FALSE(rec.result.has_value()) << rec.result->errorDescription().toStdString();
    ASSERT_TRUE(ChildScenario::tell(QStringLiteral("step"),
                                    {QByteArray::number(rec.process->pid()), QFile::encodeName(notes)}));
    waitUntil([] { return false; }, 120000);
}

// Killed while yt-dlp writes the MP3 under its final name: the next start removes the cut MP3 and the run's
// temporary folder, and nothing else (the downloaded source, a hidden file of the user's, a folder named like
// ours); a later download of the link then makes the whole MP3 from the kept source instead of taking the cut
// one for done.
TEST_F(DownloadRunnerTest, AKillDuringTheMp3StepIsCleanedAtTheNextStartAndTheLinkThenDownloadsWhole)
{
    server.addFile(QStringLiteral("/media/long-audio.flac"), MediaFixtures::longAudio());
    const QString url = server.url(QStringLiteral("/media/long-audio.flac"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString downloads = dir.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString userHidden = downloads + QStringLiteral("/.long-audio.mp3.txt");
    ASSERT_TRUE(platform::files::writeWholeFile(userHidden, "notes", false));
    const QString mp3 = downloads + QStringLiteral("/long-audio.mp3");
    const QString source = downloads + QStringLiteral("/long-audio.flac");

    ChildScenario child(QStringLiteral("DownloadRunnerKillScenario.DISABLED_KilledDuringTheMp3Step"), dir.path(),
                        {QStringLiteral("VANTLE_DOWNLOAD_URL=") + url});
    const QString temporary = child.temporaryFolder();
    const QString foreignFolder = temporary + QStringLiteral("/VantleFFmpegReports-old");
    ASSERT_TRUE(QDir().mkpath(foreignFolder));
    const QList<QByteArray> told = child.waitForTold(QStringLiteral("step"));
    const qint64 ytdlp = told.value(0).toLongLong();
    child.kill();
    // The application's children end with it; here the test ends them in its place.
    if (ytdlp > 0)
        ::kill(-static_cast<pid_t>(ytdlp), SIGKILL);
    ASSERT_EQ(told.size(), 2) << child.output().toStdString();
    ASSERT_TRUE(processGroupIsGone(ytdlp));
    const QString notes = QFile::decodeName(told.at(1));
    // What the kill left: the cut MP3 under its final name, the source, the run's temporary folder.
    ASSERT_TRUE(QFileInfo::exists(mp3));
    EXPECT_LT(playableSeconds(mp3), MediaFixtures::longAudioSeconds - 1);
    const QStringList reports =
        QDir(temporary).entryList({QStringLiteral("VantleFFmpegReports-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(reports.size(), 2) << reports.join(QLatin1Char(' ')).toStdString();
    const FileState user = fileState(userHidden);
    const FileState kept = fileState(source);

    // The next start.
    EXPECT_EQ(platform::UnfinishedOutputs::removeAbandoned(notes), QStringList{mp3});
    EXPECT_EQ(platform::removeAbandonedTempFolders(temporary).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(mp3));
    EXPECT_EQ(fileState(source), kept);
    EXPECT_EQ(fileState(userHidden), user);
    EXPECT_EQ(QDir(temporary).entryList({QStringLiteral("VantleFFmpegReports-*")}, QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(foreignFolder).fileName()});

    // The same link downloaded again.
    Recorder later;
    later.start(longAudioJob(url, downloads), control, &owner);
    ASSERT_TRUE(later.waitForResult());
    ASSERT_TRUE(later.result->succeeded()) << later.result->errorDescription().toStdString();
    EXPECT_EQ(later.result->media->file, mp3);
    EXPECT_NEAR(playableSeconds(mp3), MediaFixtures::longAudioSeconds, 1.0);
    EXPECT_EQ(fileState(userHidden), user);
}

TEST_F(DownloadRunnerTest, CallbacksOfAReleasedOwnerAreDropped)
{
    auto shortLived = std::make_unique<QObject>();
    Recorder rec;
    rec.start(job(server.url(QStringLiteral("/media/missing.mp4")), QStringLiteral("best"), 1, QStringLiteral("mp4")),
              control, shortLived.get());
    shortLived.reset();
    ASSERT_TRUE(platform::WorkerPool::waitForDone(120000));
    processEventsFor(200);
    EXPECT_TRUE(rec.events.isEmpty()) << rec.events.join(QLatin1Char(',')).toStdString();
}

// yt-dlp stand-ins: a run whose parts pass the limit in a fixed order, and files that sit under their final
// names when the stop comes, cannot be made to happen reliably with the real tool (it is a race with its
// own rename), so a script plays that part of yt-dlp here.
class DownloadRunnerStandInTest : public DownloadRunnerTest {
protected:
    void installYtDlp(const QByteArray& body)
    {
        const QString folder = TestEnvironment::home() + QStringLiteral("/.local/bin");
        ASSERT_TRUE(QDir().mkpath(folder));
        path = folder + QStringLiteral("/yt-dlp");
        const QString written = tools.addShellScript(QStringLiteral("yt-dlp"), body);
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(written, path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { QFile::remove(path); }

    StandInTool tools;
    QString path;
};

TEST_F(DownloadRunnerStandInTest, PartsTogetherPassTheLimit)
{
    // 60 + 50 > 100: the second part's report stops the run; its report still arrives. The finished first
    // part and a file already moved into place are removed; a file that was there before stays.
    const QString dest = destination.path();
    {
        QFile older(dest + QStringLiteral("/older.mp4"));
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2), QFileDevice::FileModificationTime);
    }
    QThread::msleep(1200); // its change time must lie clearly before the run
    installYtDlp(QByteArray(R"SH(
for a in "$@"; do [ "$a" = "--help" ] && exit 0; done
dest="$(pwd)"; prev=""
for a in "$@"; do [ "$prev" = "--paths" ] && dest="$a"; prev="$a"; done
printf 'x%.0s' $(seq 60) > "$dest/v.f137.mp4"
echo "PROGRESS|137|60|60|NA|NA|finished|$dest/v.f137.mp4"
echo "PROGRESS|NA|70|70|NA|NA|finished|$dest/v.en.vtt"
echo "PROGRESS|140|50|NA|NA|1000|downloading|$dest/v.f140.m4a"
echo "RESULT|$dest/older.mp4"
sleep 30
echo "RESULT|$dest/v.mp4"
)SH"));
    DownloadJob j = job(QStringLiteral("http://127.0.0.1:9/v"), QStringLiteral("137+140"), 2, QStringLiteral("mkv"));
    j.maximumSourceBytes = 100;
    Recorder rec;
    QElapsedTimer timer;
    timer.start();
    rec.start(j, control, &owner);
    ASSERT_TRUE(rec.waitForResult());
    EXPECT_LT(timer.elapsed(), 20'000);
    ASSERT_EQ(rec.progress.size(), 2);
    EXPECT_EQ(rec.progress[1].formatID, QStringLiteral("140"));
    EXPECT_EQ(rec.result->errorDescription(), sizeLimitText());
    EXPECT_TRUE(processGroupIsGone(rec.process->pid()));
    EXPECT_EQ(destinationFiles(), QStringList{QStringLiteral("older.mp4")});
}

TEST_F(DownloadRunnerStandInTest, FinishedWithoutAResultLine)
{
    installYtDlp(QByteArray("exit 0\n"));
    Recorder rec;
    rec.start(job(QStringLiteral("http://127.0.0.1:9/v"), QStringLiteral("best"), 1, QStringLiteral("mp4")), control,
              &owner);
    ASSERT_TRUE(rec.waitForResult());
    EXPECT_EQ(rec.result->errorDescription(),
              QStringLiteral("The download finished, but the output file could not be found."));
}

TEST_F(DownloadRunnerStandInTest, LastLineWithoutLineFeedAndQuietFailure)
{
    // The result line is the last output and has no line feed, and it arrives in two writes that cut the
    // two bytes of "é" apart.
    const QString file = destination.path() + QStringLiteral("/Caf\u00e9.mp4");
    ASSERT_TRUE(QFile::copy(MediaFixtures::mp4(), file));
    installYtDlp(QByteArray(R"SH(for a in "$@"; do [ "$a" = "--help" ] && exit 0; done
printf 'RESULT|%s/Caf\303' ")SH") +
                 destination.path().toUtf8() + R"SH("
sleep 0.3
printf '\251.mp4'
)SH");
    Recorder rec;
    rec.start(job(QStringLiteral("http://127.0.0.1:9/v"), QStringLiteral("best"), 1, QStringLiteral("mp4")), control,
              &owner);
    ASSERT_TRUE(rec.waitForResult());
    ASSERT_TRUE(rec.result->succeeded()) << rec.result->errorDescription().toStdString();
    EXPECT_EQ(rec.result->media->file, file);

    // Exit status 1 without any output: the fallback sentence.
    installYtDlp(QByteArray("exit 1\n"));
    Recorder quiet;
    quiet.start(job(QStringLiteral("http://127.0.0.1:9/v"), QStringLiteral("best"), 1, QStringLiteral("mp4")), control,
                &owner);
    ASSERT_TRUE(quiet.waitForResult());
    EXPECT_EQ(quiet.result->errorDescription(), QStringLiteral("The download failed."));
}

// YouTube's sign-in refusal cannot be had offline: the stand-in prints it (and logs its arguments).
TEST_F(DownloadRunnerStandInTest, SignInRefusalIsRepeatedOnceWithTheSession)
{
    installYtDlp(tools.logArguments() + R"SH(for a in "$@"; do [ "$a" = "--help" ] && exit 0; done
echo "ERROR: [youtube] abcdefghijk: Sign in to confirm you're not a bot. This helps protect our community." >&2
exit 1
)SH");
    const QString youtube = QStringLiteral("https://www.youtube.com/watch?v=abcdefghijk");

    // No sign-in source chosen: one attempt, the sign-in error at once, no 403 repeat.
    Recorder plain;
    plain.start(job(youtube, QStringLiteral("18"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(plain.waitForResult());
    EXPECT_TRUE(plain.result->needsSessionSettings());
    EXPECT_EQ(plain.result->errorDescription(),
              QStringLiteral("YouTube needs a signed-in browser session. Open Settings \u2192 YouTube sign-in, choose "
                             "your browser, sign in there, then try again."));
    EXPECT_EQ(plain.events.count(QStringLiteral("launched")), 1);
    EXPECT_TRUE(plain.retries.isEmpty());

    // A cookies file chosen: a second attempt with "--cookies" and "--verbose"; its refusal ends the download.
    const QString cookies = destination.path() + QStringLiteral("/cookies.txt");
    {
        QFile file(cookies);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# Netscape HTTP Cookie File\n");
    }
    platform::SettingsStore::shared().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("file"));
    platform::SettingsStore::shared().setValue(platform::settingskeys::youtubeCookieFile, cookies);
    YouTubeConnectionStatus::shared().reset();
    QFile::remove(tools.argumentLogPath());
    Recorder session;
    session.start(job(youtube, QStringLiteral("18"), 1, QStringLiteral("mp4")), control, &owner);
    ASSERT_TRUE(session.waitForResult());
    EXPECT_TRUE(session.result->needsSessionSettings());
    EXPECT_TRUE(session.result->errorDescription().startsWith(QLatin1String("YouTube still requires verification.")));
    EXPECT_EQ(session.events.count(QStringLiteral("launched")), 2);
    const QList<QByteArray> logged = tools.argumentLog().split('\n');
    EXPECT_EQ(logged.count("--cookies"), 1);
    EXPECT_EQ(logged.count("--verbose"), 1);
    EXPECT_TRUE(waitUntil(
        [] { return YouTubeConnectionStatus::shared().state() == YouTubeConnectionStatus::State::needsAttention; }));

    // The caption run repeats the same way, without "--verbose".
    QFile::remove(tools.argumentLogPath());
    try {
        YTDLPService::transcript(QUrl(youtube), SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                 std::make_shared<AnalysisControl>());
        FAIL() << "expected an error";
    } catch (const DownloadError& e) {
        EXPECT_TRUE(e.needsSessionSettings());
    }
    const QList<QByteArray> captionRuns = tools.argumentLog().split('\n');
    EXPECT_EQ(captionRuns.count("--cookies"), 1);
    EXPECT_EQ(captionRuns.count("--skip-download"), 2);
    EXPECT_EQ(captionRuns.count("--verbose"), 0);
}
