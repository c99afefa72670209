// The queue and the converter with the real tools: yt-dlp analyses and downloads the DASH fixture from
// the loopback server, ffmpeg converts the result through the model, and the queue entry follows.
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "ModelTestSupport.h"
#include "TestEnvironment.h"
#include "model/AppModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace modeltest;
using vantle::test::LoopbackHttpServer;
using vantle::test::MediaFixtures;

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
    EXPECT_EQ(model.queue()->jobs().at(0).expectedParts, 2);
    ASSERT_TRUE(waitUntil(
        [&] {
            const DownloadStatus status = model.queue()->job(id)->status;
            return status == DownloadStatus::completed || status == DownloadStatus::failed;
        },
        180000));
    const DownloadJob downloaded = *model.queue()->job(id);
    ASSERT_EQ(downloaded.status, DownloadStatus::completed)
        << downloaded.errorMessage.value_or(QString()).toStdString();
    ASSERT_TRUE(downloaded.fileURL);
    const QString file = *downloaded.fileURL;
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(downloads.path()).absolutePath());
    EXPECT_EQ(downloaded.completedBytes, QFileInfo(file).size());
    EXPECT_EQ(downloaded.selectionLabel.split(QStringLiteral(" \u00B7 ")).value(1), QFileInfo(file).suffix().toUpper());
    EXPECT_FALSE(model.queue()->isDownloadActive());

    // Convert the downloaded file from its queue entry.
    model.converter()->prepareConversion(QUrl::fromLocalFile(file), id);
    ASSERT_TRUE(waitUntil([&] { return !model.converter()->isInspectingConverterFile(); }, 60000));
    ASSERT_TRUE(model.converter()->converterInfo())
        << model.converter()->converterError().value_or(QString()).toStdString();
    EXPECT_TRUE(model.converter()->deleteDownloadedSourceAfterConversion());
    model.converter()->setConverterPreset(ConversionPreset::mkvOriginal);
    ASSERT_TRUE(model.converter()->canConvert());
    model.converter()->startConversion();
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
    EXPECT_EQ(entry.completedBytes, QFileInfo(output).size());
    EXPECT_FALSE(QFileInfo::exists(file));
    // No hidden work file is left behind.
    EXPECT_TRUE(QDir(downloads.path()).entryList({QStringLiteral(".Vantle-*")}, QDir::Hidden | QDir::Files).isEmpty());
}
