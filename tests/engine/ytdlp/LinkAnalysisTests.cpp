/*
 * Runs inspect against a loopback HTTP server, so that yt-dlp itself fetches and analyses the
 * pages, manifests and media served there. The successful runs check how its answers turn into
 * ranked formats, sizes and caption tracks. The others check that its errors come through as
 * DownloadError, that a link cannot act as an option, and that cancelling ends in
 * CancellationError both before and during a run. Each test gets its own server, whose request
 * counts show whether and when yt-dlp made contact.
 */
#include "EngineTestPrinters.h"
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "TestEnvironment.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/ytdlp/LinkAnalysis.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace YTDLPService;
using vantle::test::LoopbackHttpServer;
using vantle::test::MediaFixtures;

namespace {

// GoogleTest builds a new object of this class for each test, so pages, throttling and request
// counts do not carry over.
class LinkAnalysisTest : public ::testing::Test {
protected:
    // Settings are reset before anything runs, so a test does not depend on what an earlier one
    // stored. The fixture URLs are known only once the server has been given the files.
    void SetUp() override
    {
        vantle::test::TestEnvironment::useFreshSettings();
        urls = MediaFixtures::serveAll(server);
    }

    LoopbackHttpServer server;
    MediaFixtures::Urls urls;
};

// Searches by height and codec because the ids are chosen by yt-dlp. The result points into the
// given list and is null when nothing matches, so the list must outlive it and callers have to
// check it.
const VideoFormat* find(const QList<VideoFormat>& formats, int height, const QString& codecPrefix)
{
    for (const VideoFormat& f : formats) {
        if (f.height == height && f.videoCodec.startsWith(codecPrefix))
            return &f;
    }
    return nullptr;
}

TEST_F(LinkAnalysisTest, DashManifestPairsAudioAndRanksFormats)
{
    const VideoInfo info = inspect(QUrl(urls.dash));
    EXPECT_EQ(info.title, QStringLiteral("manifest"));
    EXPECT_EQ(info.site.toLower(), QStringLiteral("generic"));

    const VideoFormat* h264 = find(info.recipeFormats, 360, QStringLiteral("avc1"));
    const VideoFormat* small = find(info.recipeFormats, 180, QStringLiteral("avc1"));
    const VideoFormat* vp9 = find(info.recipeFormats, 360, QStringLiteral("vp09"));
    // Stops here if one is missing, since the pointers are read below.
    ASSERT_TRUE(h264 && small && vp9);
    ASSERT_EQ(info.recipeFormats.size(), 3);

    // H.264 goes with the AAC track and is saved as MP4; VP9 goes with the highest-rate audio (AAC here).
    EXPECT_EQ(h264->audioFormatID, QStringLiteral("3"));
    EXPECT_TRUE(h264->directMP4);
    EXPECT_FALSE(h264->hasAudio);
    EXPECT_EQ(h264->outputExtension(), QStringLiteral("mp4"));
    EXPECT_EQ(h264->label(), QStringLiteral("360p \u00B7 MP4"));
    EXPECT_EQ(vp9->audioFormatID, QStringLiteral("3"));
    EXPECT_FALSE(vp9->directMP4);
    EXPECT_EQ(vp9->outputExtension(), QStringLiteral("mkv"));
    EXPECT_EQ(vp9->label(), QStringLiteral("360p \u00B7 MKV"));

    // Best per height, heights descending; recipes: height, then score (the MP4 bonus), then id.
    ASSERT_EQ(info.formats.size(), 2);
    // Compares whole formats, not just ids, so both lists must carry the same pairing, sizes and
    // flags for an entry.
    EXPECT_EQ(info.formats.at(0), *h264);
    EXPECT_EQ(info.formats.at(1), *small);
    EXPECT_EQ(info.recipeFormats.at(0), *h264);
    EXPECT_EQ(info.recipeFormats.at(1), *vp9);
    EXPECT_EQ(info.recipeFormats.at(2), *small);

    // yt-dlp reports no duration for a DASH manifest: rates alone give no size.
    EXPECT_EQ(info.duration, std::nullopt);
    EXPECT_EQ(h264->displayedSourceSize(), std::nullopt);
    EXPECT_TRUE(info.subtitleTracks.isEmpty());
}

// Sound and picture share one stream here, so no audio format is paired and the estimate covers
// both.
TEST_F(LinkAnalysisTest, HlsMuxedFormatsEstimateSizesFromDurationAndRate)
{
    const VideoInfo info = inspect(QUrl(urls.hls));
    EXPECT_EQ(info.duration, 2.0);
    ASSERT_EQ(info.formats.size(), 2);
    EXPECT_EQ(info.formats.at(0).height, 360);
    EXPECT_EQ(info.formats.at(1).height, 180);
    for (const VideoFormat& f : info.formats) {
        EXPECT_TRUE(f.hasAudio);
        EXPECT_EQ(f.audioFormatID, std::nullopt);
        EXPECT_TRUE(f.directMP4);
        EXPECT_EQ(f.outputExtension(), QStringLiteral("mp4"));
        EXPECT_EQ(f.exactBytes, std::nullopt);
        // The id is the stream's bandwidth in kbit/s, which yt-dlp also reports as tbr: 2 s × tbr × 125.
        bool ok = false;
        const double tbr = f.id.toDouble(&ok);
        ASSERT_TRUE(ok) << f.id.toStdString();
        ASSERT_TRUE(f.estimatedBytes.has_value());
        // The id is the rate rounded to a whole kbit/s. The tolerance of 2 × 125 = 250 bytes is
        // one kbit/s over the two seconds: id 400 gives 100000, and a true rate of 400.4 gives
        // 100100, which is within it.
        EXPECT_NEAR(double(*f.estimatedBytes), 2 * tbr * 125, 2 * 125) << f.id.toStdString();
    }
}

// The German track is the telling one: the page calls it "Deutsch", yet the label is "German",
// made from the language code.
TEST_F(LinkAnalysisTest, HtmlTracksBecomeManualCaptionsNamedByLanguage)
{
    const QString captions = MediaFixtures::vttCaptions();
    server.addFile(QStringLiteral("/tracks/en.vtt"), captions);
    server.addFile(QStringLiteral("/tracks/de.vtt"), captions);
    server.addFile(QStringLiteral("/tracks/clip.mp4"), MediaFixtures::mp4());
    server.addPage(QStringLiteral("/tracks/index.html"),
                   MediaFixtures::htmlPage(
                       QStringLiteral("Tracks"), {{QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"), 360}},
                       {{QStringLiteral("en.vtt"), QStringLiteral("en"), QStringLiteral("English")},
                        {QStringLiteral("de.vtt"), QStringLiteral("de"), QStringLiteral("Deutsch")}}));
    const VideoInfo info = inspect(QUrl(server.url(QStringLiteral("/tracks/index.html"))));
    QStringList tracks;
    for (const SubtitleTrack& track : info.subtitleTracks)
        tracks << track.id() + QLatin1Char('=') + track.label();
    EXPECT_EQ(tracks, (QStringList{QStringLiteral("manual:en=English"), QStringLiteral("manual:de=German")}));
    // yt-dlp does not probe the embedded file: without a codec it is no video format, yet the analysis
    // still succeeds.
    EXPECT_TRUE(info.formats.isEmpty());
    EXPECT_TRUE(info.recipeFormats.isEmpty());
    EXPECT_EQ(info.title, QStringLiteral("Tracks (1)"));
}

// The failure has to arrive as commandFailed with yt-dlp's own "ERROR: " line, so the user gets to
// see the cause, here the 404.
TEST_F(LinkAnalysisTest, MissingPageKeepsTheToolsOwnError)
{
    try {
        inspect(QUrl(server.url(QStringLiteral("/nothing/here.html"))));
        // Reached when inspect returns normally; without it a missing error would let the test
        // pass.
        FAIL() << "expected an error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::commandFailed);
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("ERROR: "))) << error.what();
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("404"))) << error.what();
    }
}

TEST_F(LinkAnalysisTest, ALinkIsNeverReadAsAnOption)
{
    // Without "--" before it this would be yt-dlp's --version and print a version, not fail on the link.
    try {
        inspect(QUrl(QStringLiteral("--version")));
        FAIL() << "expected an error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.kind(), DownloadError::Kind::commandFailed);
        EXPECT_TRUE(error.errorDescription().contains(QStringLiteral("--version"))) << error.what();
    }
    // Checks the command line itself as well: "--" must be directly before the link, and the link
    // must be last and in its encoded form, with the blank as %20.
    const QStringList arguments = analysisArguments(QUrl(QStringLiteral("https://e.org/a b")), {}, {}, false);
    EXPECT_EQ(arguments.mid(arguments.size() - 2),
              (QStringList{QStringLiteral("--"), QStringLiteral("https://e.org/a%20b")}));
}

TEST_F(LinkAnalysisTest, CancelDuringTheRunTerminatesYtDlp)
{
    // yt-dlp waits for a page that trickles in at a few bytes per second.
    server.addPage(QStringLiteral("/slow/index.html"), QByteArray(64 * 1024, ' ') + "<html></html>");
    server.throttle(QStringLiteral("/slow/index.html"), 16);
    const auto control = std::make_shared<AnalysisControl>();
    std::atomic<bool> done{false};
    // An exception that leaves a thread's function ends the whole process, so the worker stores it
    // here for the test's own thread. It is set before done and read after join, so the two
    // threads do not touch it at the same time.
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            inspect(QUrl(server.url(QStringLiteral("/slow/index.html"))), control);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    });
    // Waits for the first request so that the cancel meets a running yt-dlp. Cancelling earlier
    // would test the case of the next test instead.
    ASSERT_TRUE(vantle::test::waitUntil([&] { return server.requestCount(QStringLiteral("/slow/index.html")) > 0; }));
    QElapsedTimer timer;
    timer.start();
    control->cancel();
    ASSERT_TRUE(vantle::test::waitUntil([&] { return done.load(); }, 60000));
    worker.join();
    EXPECT_LT(timer.elapsed(), 20000); // far below yt-dlp's 20-second socket timeout
    // A null pointer would mean that inspect returned normally, and std::rethrow_exception must
    // not be given one.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
}

// The control is cancelled before inspect sees it. The exception alone could also come from a run
// that was stopped, so the request count of zero shows that the manifest was never fetched.
TEST_F(LinkAnalysisTest, CancelledTokenNeverStartsYtDlp)
{
    const auto control = std::make_shared<AnalysisControl>();
    control->cancel();
    EXPECT_THROW(inspect(QUrl(urls.dash), control), CancellationError);
    EXPECT_EQ(server.requestCount(QStringLiteral("/dash/manifest.mpd")), 0);
}

} // namespace
