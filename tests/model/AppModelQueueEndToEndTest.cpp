// The queue and the converter with the real tools: yt-dlp analyses and downloads the DASH fixture from
// the loopback server, ffmpeg converts the result through the model, and the queue entry follows.
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "ModelTestSupport.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"
#include "engine/common/ToolLookup.h"
#include "engine/ytdlp/DownloadedFileCheck.h"
#include "model/AppModel.h"
#include "platform/Files.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <unistd.h>

using namespace modeltest;
using vantle::test::LoopbackHttpServer;
using vantle::test::MediaFixtures;
using vantle::test::SmallDisk;

// Two tests run the model with its real engine against a loopback server and follow one queue
// entry by its id. In the first, a DASH link is analysed, downloaded and handed to the converter
// together with that id, so the entry ends up describing the converted file. In the second, free
// space is cut so that the clip fits but its MP3 does not; the same entry is then retried with the
// space back. The work is asynchronous, so each step is waited for before its result is read, and
// the ASSERT checks guard the optionals dereferenced after them.
TEST(AppModelQueueEndToEndTest, ADashLinkDownloadsThroughTheQueueAndConvertsIntoTheSameEntry)
{
    vantle::test::TestEnvironment::useFreshSettings();
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    LoopbackHttpServer server;
    server.addFolder(QStringLiteral("/dash/"), MediaFixtures::dashFolder());

    AppModel model; // the real engine
    model.recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(downloads.path()));
    model.analysis()->setLinkText(server.url(QStringLiteral("/dash/manifest.mpd")));
    model.analysis()->analyze();
    ASSERT_TRUE(waitUntil([&] { return !model.analysis()->isAnalyzing(); }, 120000));
    ASSERT_FALSE(model.analysis()->analysisError()) << model.analysis()->analysisError()->toStdString();
    ASSERT_TRUE(model.canDownload());
    ASSERT_TRUE(model.selectedFormatID());

    model.enqueueDownload();
    ASSERT_EQ(model.queue()->jobs().size(), 1);
    const QUuid id = model.queue()->jobs().at(0).id;
    // The chosen quality has separate video and audio streams, so two parts are fetched for one
    // file.
    EXPECT_EQ(model.queue()->jobs().at(0).expectedParts, 2);
    // The wait also ends on failed, so a broken download stops here at once and the assertion
    // below prints its message instead of running into the 180 s limit.
    ASSERT_TRUE(waitUntil(
        [&] {
            const DownloadStatus status = model.queue()->job(id)->status;
            return status == DownloadStatus::completed || status == DownloadStatus::failed;
        },
        180000));
    // A copy, because the conversion further down rewrites this same entry.
    const DownloadJob downloaded = *model.queue()->job(id);
    ASSERT_EQ(downloaded.status, DownloadStatus::completed)
        << downloaded.errorMessage.value_or(QString()).toStdString();
    ASSERT_TRUE(downloaded.fileURL);
    const QString file = *downloaded.fileURL;
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(downloads.path()).absolutePath());
    EXPECT_EQ(downloaded.completedBytes, QFileInfo(file).size());
    // A label such as "360p · MP4" splits into two parts, and part 1 must match the file's suffix
    // in upper case. With no separator, value(1) gives an empty string and the comparison fails
    // without an index error.
    EXPECT_EQ(downloaded.selectionLabel.split(QStringLiteral(" \u00B7 ")).value(1), QFileInfo(file).suffix().toUpper());
    EXPECT_FALSE(model.queue()->isDownloadActive());

    // Convert the downloaded file from its queue entry.
    model.converter()->prepareConversion(QUrl::fromLocalFile(file), id);
    // Inspection must end before the preset is set and canConvert() is asked; by then there is
    // either information about the file or an error to print.
    ASSERT_TRUE(waitUntil([&] { return !model.converter()->isInspectingConverterFile(); }, 60000));
    ASSERT_TRUE(model.converter()->converterInfo())
        << model.converter()->converterError().value_or(QString()).toStdString();
    // Already on with fresh settings for a file that came from the queue. The last check for the
    // vanished source depends on it.
    EXPECT_TRUE(model.converter()->deleteDownloadedSourceAfterConversion());
    model.converter()->setConverterPreset(ConversionPreset::mkvOriginal);
    ASSERT_TRUE(model.converter()->canConvert());
    model.converter()->startConversion();
    // This relies on startConversion() having set the status to converting before it returns;
    // otherwise the wait would end at once on the earlier status.
    ASSERT_TRUE(
        waitUntil([&] { return model.converter()->converterStatus() != ConversionStatus::converting; }, 120000));
    ASSERT_EQ(model.converter()->converterStatus(), ConversionStatus::completed)
        << model.converter()->converterError().value_or(QString()).toStdString();
    EXPECT_FALSE(model.converter()->converterError());
    ASSERT_TRUE(model.converter()->converterOutput());
    const QString output = model.converter()->converterOutput()->toLocalFile();
    EXPECT_TRUE(QFileInfo(output).isFile());
    EXPECT_EQ(QFileInfo(output).suffix(), QStringLiteral("mkv"));
    EXPECT_TRUE(model.converter()->converterMethod());

    // The entry now points at the converted file; the original went to the Trash.
    const DownloadJob entry = *model.queue()->job(id);
    EXPECT_EQ(entry.fileURL, output);
    EXPECT_EQ(entry.selectionLabel,
              QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(ConversionPreset::mkvOriginal));
    EXPECT_FALSE(entry.requiresConversion);
    // The size follows the file: it is now that of the converted output and no longer that of the
    // download.
    EXPECT_EQ(entry.completedBytes, QFileInfo(output).size());
    EXPECT_FALSE(QFileInfo::exists(file));
    // No hidden work file is left behind.
    EXPECT_TRUE(QDir(downloads.path()).entryList({QStringLiteral(".Vantle-*")}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST(AppModelQueueEndToEndTest, AnMp3ThatDoesNotFitTheDiskNeedsAttentionAndItsRetryCompletes)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::TestEnvironment::useFreshSettings();
    SmallDisk disk(4 * 1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString folder = disk.path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(folder));
    LoopbackHttpServer server;
    server.addFolder(QStringLiteral("/page/"), MediaFixtures::htmlFolder());

    AppModel model; // the real engine
    model.recipeSelection()->setDownloadDirectory(QUrl::fromLocalFile(folder));
    model.analysis()->setLinkText(server.url(QStringLiteral("/page/index.html")));
    model.analysis()->analyze();
    ASSERT_TRUE(waitUntil([&] { return !model.analysis()->isAnalyzing(); }, 120000));
    ASSERT_FALSE(model.analysis()->analysisError()) << model.analysis()->analysisError()->toStdString();
    model.useAudioOnly();
    ASSERT_TRUE(model.canDownload());

    // Room for the page's clip (whole pages of the small disk) and one page of the MP3 made from it.
    const qint64 page = ::getpagesize();
    const qint64 source = QFileInfo(QDir(MediaFixtures::htmlFolder()).filePath(QStringLiteral("clip.mp4"))).size();
    // Rounds the clip up to whole pages and adds one. With 4096-byte pages, a 10000-byte clip
    // takes 3 pages (12288 bytes), so 16384 bytes stay free: the download succeeds and the MP3
    // runs out of space after its first page.
    ASSERT_TRUE(disk.leaveFree((source + page - 1) / page * page + page));

    model.enqueueDownload();
    ASSERT_EQ(model.queue()->jobs().size(), 1);
    const QUuid id = model.queue()->jobs().at(0).id;
    // Looks the job up afresh on each call, so the same check serves both the first run and the
    // retry.
    const auto ended = [&] {
        const DownloadStatus status = model.queue()->job(id)->status;
        return status == DownloadStatus::completed || status == DownloadStatus::failed;
    };
    ASSERT_TRUE(waitUntil(ended, 180000));
    const DownloadJob failed = *model.queue()->job(id);
    const auto files = [&folder] { return QDir(folder).entryList(QDir::Files | QDir::Hidden); };
    // Not saved: the entry needs attention, with the full disk named, and no short MP3 is left.
    EXPECT_EQ(failed.status, DownloadStatus::failed);
    // Comparing with the text for ENOSPC on this folder means that a general conversion error
    // would not pass.
    EXPECT_EQ(failed.errorMessage, platform::files::writeFailureText(ENOSPC, folder));
    EXPECT_FALSE(failed.fileURL);
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.mp3")}, QDir::Files | QDir::Hidden).isEmpty())
        << files().join(QLatin1Char(',')).toStdString();
    // The downloaded clip stays for the retry.
    ASSERT_EQ(files().size(), 1);
    EXPECT_EQ(QFileInfo(files().at(0)).suffix(), QStringLiteral("mp4"));

    // The space has to come back before the retry, or the MP3 would hit the full disk again.
    disk.removeFiller();
    model.queue()->retry(id);
    // Waits first for the old failure to be left behind. The check for an ended job accepts
    // failed, so on its own it could return at once with the result of the first run.
    ASSERT_TRUE(waitUntil([&] { return model.queue()->job(id)->status != DownloadStatus::failed; }, 10000));
    ASSERT_TRUE(waitUntil(ended, 180000));
    const DownloadJob saved = *model.queue()->job(id);
    ASSERT_EQ(saved.status, DownloadStatus::completed) << saved.errorMessage.value_or(QString()).toStdString();
    ASSERT_TRUE(saved.fileURL);
    const QString mp3 = *saved.fileURL;
    EXPECT_EQ(QFileInfo(mp3).suffix(), QStringLiteral("mp3"));
    EXPECT_EQ(saved.completedBytes, QFileInfo(mp3).size());
    // Whole: it plays as long as the served clip (2 s).
    const QString ffmpeg = YTDLPService::requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));
    // An unreadable file counts as length 0 and fails; a whole one must measure between 1.9 and
    // 2.1 s.
    EXPECT_NEAR(DownloadedFileCheck::readableLength(ffmpeg, mp3, std::make_shared<DownloadTaskControl>()).value_or(0),
                2.0, 0.1);
    // The listing includes hidden files, so this also shows that the clip kept for the retry is
    // gone and no work file remains.
    EXPECT_EQ(files(), QStringList{QFileInfo(mp3).fileName()});
}
