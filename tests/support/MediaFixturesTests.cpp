// End-to-end checks of the offline test set-up with the real tools: ffmpeg makes the fixtures, the
// loopback server serves them and the real yt-dlp reads them back. Later engine tests rely on exactly
// these behaviours (documented in MediaFixtures.h).
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using vantle::test::LoopbackHttpServer;
using vantle::test::MediaFixtures;
using vantle::test::runTool;

namespace {

// Runs yt-dlp in metadata-only mode and returns its top-level JSON object. A failure is recorded
// with EXPECT and doesn't stop the caller, which then receives an empty object: lookups on it give
// empty strings, 0 and empty arrays, so the caller's own checks run against those. Leaving out the
// user's config and cache keeps the result independent of the machine.
QJsonObject dumpJson(const QString& url)
{
    const auto result =
        runTool(QStringLiteral("yt-dlp"), {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"),
                                           QStringLiteral("--dump-single-json"), url});
    EXPECT_TRUE(result.succeeded()) << result.standardError.toStdString();
    QJsonParseError error{};
    // Input that can't be parsed gives a null document, and object() on that is empty rather than
    // an error, so the parse error has to be checked separately.
    const QJsonDocument document = QJsonDocument::fromJson(result.standardOutput, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.standardOutput.left(500).toStdString();
    return document.object();
}

// Asks ffprobe for a media file's streams and container data. Only the exit status is checked
// here; output that isn't JSON becomes an empty object, which callers notice because their loop
// over "streams" finds nothing.
QJsonObject probe(const QString& path)
{
    const auto result =
        runTool(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
                 QStringLiteral("-show_streams"), QStringLiteral("-show_format"), path});
    EXPECT_TRUE(result.succeeded()) << result.standardError.toStdString();
    return QJsonDocument::fromJson(result.standardOutput).object();
}

// Returns the whole file, or an empty array when it can't be opened, so an empty result doesn't
// tell a missing file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Shares one server and one set of mounted URLs between the tests of the suite, because creating
// and mounting the fixtures is the slow part. The request log, added pages and failure rules live
// in that same server object, so a new test should use its own paths when it needs to start from a
// known state.
class FixtureTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test. The server has to exist before
    // serveAll, which mounts the files on it and returns URLs that are good only while this server
    // lives.
    static void SetUpTestSuite()
    {
        server = new LoopbackHttpServer;
        urls = MediaFixtures::serveAll(*server);
    }
    static void TearDownTestSuite()
    {
        delete server;
        // Clearing the pointer keeps a destroyed server from being reached through it; a repeated
        // run in the same process gets a new one from SetUpTestSuite.
        server = nullptr;
    }
    static LoopbackHttpServer* server;
    static MediaFixtures::Urls urls;
};
// Static members that aren't inline need a definition outside the class, or the linker fails.
LoopbackHttpServer* FixtureTest::server = nullptr;
MediaFixtures::Urls FixtureTest::urls;

// Compares what ffprobe finds in each file with a table of expected codecs and sizes. Absent
// streams are checked too: an unexpected video stream in an audio file would fill in a codec name
// where the table has an empty string.
TEST_F(FixtureTest, SingleFilesHaveTheAdvertisedStreams)
{
    struct Case {
        QString path;
        QString videoCodec; // empty: no video stream
        // Width and height must be 0 in rows without video, as that is what the loop's variables
        // hold when no video stream is met.
        int width;
        int height;
        QString audioCodec; // empty: no audio stream
    };
    const Case cases[] = {
        {MediaFixtures::mp4(), QStringLiteral("h264"), 640, 360, QStringLiteral("aac")},
        {MediaFixtures::smallMp4(), QStringLiteral("h264"), 320, 180, QStringLiteral("aac")},
        {MediaFixtures::videoOnlyMp4(), QStringLiteral("h264"), 640, 360, {}},
        {MediaFixtures::webm(), QStringLiteral("vp9"), 320, 180, QStringLiteral("opus")},
        {MediaFixtures::hevcMkv(), QStringLiteral("hevc"), 320, 180, QStringLiteral("aac")},
        {MediaFixtures::m4a(), {}, 0, 0, QStringLiteral("aac")},
        {MediaFixtures::mp3(), {}, 0, 0, QStringLiteral("mp3")},
        {MediaFixtures::wav(), {}, 0, 0, QStringLiteral("pcm_s16le")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QJsonObject info = probe(c.path);
        // These defaults stand for "no such stream" and must be reset for each file. For audio.mp3
        // the loop leaves video empty and the size at 0x0, and sets audio to "mp3" and channels to
        // 2, which matches its row.
        QString video, audio;
        int width = 0, height = 0, channels = 0;
        for (const QJsonValue& value : info.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject stream = value.toObject();
            const QString type = stream.value(QStringLiteral("codec_type")).toString();
            if (type == QStringLiteral("video")) {
                video = stream.value(QStringLiteral("codec_name")).toString();
                width = stream.value(QStringLiteral("width")).toInt();
                height = stream.value(QStringLiteral("height")).toInt();
            } else if (type == QStringLiteral("audio")) {
                audio = stream.value(QStringLiteral("codec_name")).toString();
                channels = stream.value(QStringLiteral("channels")).toInt();
            }
        }
        EXPECT_EQ(video, c.videoCodec);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(audio, c.audioCodec);
        if (!c.audioCodec.isEmpty()) {
            EXPECT_EQ(channels, 2);
        }
        const double duration =
            info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        // Encoders work in whole audio frames and may add padding, so the length is rarely exactly
        // 2 s. One AAC frame of 1024 samples at 48 kHz is already about 0.021 s; anything from 1.8
        // to 2.2 passes.
        EXPECT_NEAR(duration, 2.0, 0.2);
    }
    // Caption files are checked by their text instead of with ffprobe. WEBVTT is the signature a
    // VTT file must begin with, and finding cue 1 in the SRT shows that the second cue was written
    // as well.
    EXPECT_TRUE(readFile(MediaFixtures::vttCaptions()).startsWith("WEBVTT"));
    EXPECT_TRUE(readFile(MediaFixtures::srtCaptions()).contains(MediaFixtures::captionText(1).toUtf8()));
}

// Proves reuse through the modification time: a fixture made again would normally carry a newer
// one.
TEST_F(FixtureTest, FixturesAreMadeOnceAndReused)
{
    const QString path = MediaFixtures::mp4();
    const auto modified = QFileInfo(path).lastModified();
    // This second call is the one under test, so it has to stay between the two readings of the
    // modification time.
    EXPECT_EQ(MediaFixtures::mp4(), path);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_TRUE(path.startsWith(MediaFixtures::cacheFolder()));
    // No temporary leftovers of the creation steps.
    const QStringList leftovers =
        QDir(MediaFixtures::cacheFolder()).entryList({QStringLiteral(".tmp-*")}, QDir::AllEntries | QDir::Hidden);
    // The listing asks for QDir::Hidden because names starting with a dot are hidden on Unix;
    // without that flag it would come back empty there whatever the folder held.
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(u' ').toStdString();
}

TEST_F(FixtureTest, YtDlpReadsADirectFile)
{
    const QJsonObject info = dumpJson(urls.mp4);
    EXPECT_EQ(info.value(QStringLiteral("extractor")).toString(), QStringLiteral("generic"));
    EXPECT_EQ(info.value(QStringLiteral("id")).toString(), QStringLiteral("clip"));
    EXPECT_EQ(info.value(QStringLiteral("title")).toString(), QStringLiteral("clip"));
    EXPECT_TRUE(info.value(QStringLiteral("direct")).toBool());
    const QJsonArray formats = info.value(QStringLiteral("formats")).toArray();
    // Stops the test here, since the checks below read element 0 and would only add misleading
    // failures if the list were empty.
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("format_id")).toString(), QStringLiteral("mp4"));
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("ext")).toString(), QStringLiteral("mp4"));
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("url")).toString(), urls.mp4);
}

// Runs one yt-dlp per file in parallel threads, which only collect JSON; the expectations are
// evaluated afterwards on the test's own thread.
TEST_F(FixtureTest, YtDlpReadsEveryDirectFileType)
{
    struct Case {
        QString url;
        QString formatId; // yt-dlp derives it from the Content-Type's subtype
        QString ext;
        bool audioOnly;
    };
    // The list is const, so indexing it from several threads only reads and can't make the QList
    // detach.
    const QList<Case> cases = {
        {urls.webm, QStringLiteral("webm"), QStringLiteral("webm"), false},
        {urls.hevcMkv, QStringLiteral("x-matroska"), QStringLiteral("mkv"), false},
        {urls.videoOnlyMp4, QStringLiteral("mp4"), QStringLiteral("mp4"), false},
        {urls.mp3, QStringLiteral("mpeg"), QStringLiteral("mp3"), true},
        {urls.m4a, QStringLiteral("fmp4"), QStringLiteral("m4a"), true},
        {urls.wav, QStringLiteral("wav"), QStringLiteral("wav"), true},
    };
    // One yt-dlp per file, side by side: each spends most of its time starting up.
    QList<QJsonObject> results(cases.size());
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // start. Everything else is captured by reference, so those locals must outlive the
        // threads.
        threads.emplace_back([&, i] {
            const auto result =
                runTool(QStringLiteral("yt-dlp"), {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"),
                                                   QStringLiteral("--dump-single-json"), cases[i].url});
            // The exit status isn't looked at here. A failed run without JSON output leaves an
            // empty object in its slot, and the format count below then reports 0 instead of 1.
            results[i] = QJsonDocument::fromJson(result.standardOutput).object();
        });
    }
    // Every thread must be joined before the results are read, and also before the vector is
    // destroyed, because destroying a joinable std::thread ends the process.
    for (auto& thread : threads)
        thread.join();
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // A trace applies only to the thread that sets it, another reason for checking after the
        // join.
        SCOPED_TRACE(cases[i].url.toStdString());
        const QJsonArray formats = results[i].value(QStringLiteral("formats")).toArray();
        ASSERT_EQ(formats.size(), 1);
        const QJsonObject f = formats[0].toObject();
        EXPECT_EQ(f.value(QStringLiteral("format_id")).toString(), cases[i].formatId);
        EXPECT_EQ(f.value(QStringLiteral("ext")).toString(), cases[i].ext);
        // Compares two booleans. For files with video yt-dlp gives no vcodec, so the lookup yields
        // an empty string, which isn't "none", and false equals the false in the table.
        EXPECT_EQ(f.value(QStringLiteral("vcodec")).toString() == QStringLiteral("none"), cases[i].audioOnly);
    }
}

// Collects the formats by id first and then checks each one, so the order in which yt-dlp lists
// them doesn't matter.
TEST_F(FixtureTest, YtDlpReadsDashAsSeparateVideoAndAudioFormats)
{
    const QJsonObject info = dumpJson(urls.dash);
    EXPECT_EQ(info.value(QStringLiteral("extractor")).toString(), QStringLiteral("generic"));
    struct Seen {
        QString ext, vcodec, acodec;
        int height;
    };
    QMap<QString, Seen> seen;
    for (const QJsonValue& value : info.value(QStringLiteral("formats")).toArray()) {
        const QJsonObject f = value.toObject();
        EXPECT_EQ(f.value(QStringLiteral("protocol")).toString(), QStringLiteral("http_dash_segments"));
        seen.insert(f.value(QStringLiteral("format_id")).toString(),
                    Seen{f.value(QStringLiteral("ext")).toString(), f.value(QStringLiteral("vcodec")).toString(),
                         f.value(QStringLiteral("acodec")).toString(), f.value(QStringLiteral("height")).toInt()});
    }
    // Two formats with the same id would collapse into one map entry, so the count catches
    // duplicates as well as missing formats. The message lists the ids that did arrive.
    ASSERT_EQ(seen.size(), 5) << QStringList(seen.keys()).join(u',').toStdString();
    // Video only: two H.264 heights and one VP9.
    EXPECT_EQ(seen.value(QStringLiteral("0")).height, 360);
    // Only the codec family is compared; the rest of a string such as avc1.42c01e encodes profile
    // and level, which depend on the encoder settings.
    EXPECT_TRUE(seen.value(QStringLiteral("0")).vcodec.startsWith(QStringLiteral("avc1")));
    EXPECT_EQ(seen.value(QStringLiteral("0")).acodec, QStringLiteral("none"));
    EXPECT_EQ(seen.value(QStringLiteral("0")).ext, QStringLiteral("mp4"));
    EXPECT_EQ(seen.value(QStringLiteral("1")).height, 180);
    EXPECT_TRUE(seen.value(QStringLiteral("1")).vcodec.startsWith(QStringLiteral("avc1")));
    EXPECT_EQ(seen.value(QStringLiteral("1")).acodec, QStringLiteral("none"));
    EXPECT_EQ(seen.value(QStringLiteral("2")).height, 360);
    EXPECT_TRUE(seen.value(QStringLiteral("2")).vcodec.startsWith(QStringLiteral("vp09")));
    EXPECT_EQ(seen.value(QStringLiteral("2")).ext, QStringLiteral("webm"));
    // Audio only: AAC and Opus.
    EXPECT_EQ(seen.value(QStringLiteral("3")).vcodec, QStringLiteral("none"));
    EXPECT_EQ(seen.value(QStringLiteral("3")).acodec, QStringLiteral("mp4a.40.2"));
    EXPECT_EQ(seen.value(QStringLiteral("3")).ext, QStringLiteral("m4a"));
    EXPECT_EQ(seen.value(QStringLiteral("4")).vcodec, QStringLiteral("none"));
    EXPECT_EQ(seen.value(QStringLiteral("4")).acodec, QStringLiteral("opus"));
    EXPECT_EQ(seen.value(QStringLiteral("4")).ext, QStringLiteral("webm"));
}

TEST_F(FixtureTest, YtDlpReadsHlsAsMuxedFormatsWithHeights)
{
    const QJsonObject info = dumpJson(urls.hls);
    EXPECT_EQ(info.value(QStringLiteral("extractor")).toString(), QStringLiteral("generic"));
    EXPECT_EQ(info.value(QStringLiteral("duration")).toDouble(), 2.0);
    // The two variants are told apart by height, because their format ids follow from the
    // BANDWIDTH values and would shift with the bit rates.
    QSet<int> heights;
    for (const QJsonValue& value : info.value(QStringLiteral("formats")).toArray()) {
        const QJsonObject f = value.toObject();
        SCOPED_TRACE(f.value(QStringLiteral("format_id")).toString().toStdString());
        heights.insert(f.value(QStringLiteral("height")).toInt());
        EXPECT_EQ(f.value(QStringLiteral("protocol")).toString(), QStringLiteral("m3u8_native"));
        EXPECT_EQ(f.value(QStringLiteral("ext")).toString(), QStringLiteral("mp4"));
        EXPECT_TRUE(f.value(QStringLiteral("vcodec")).toString().startsWith(QStringLiteral("avc1")));
        EXPECT_EQ(f.value(QStringLiteral("acodec")).toString(), QStringLiteral("mp4a.40.2"));
    }
    EXPECT_EQ(heights, (QSet<int>{180, 360}));
}

TEST_F(FixtureTest, YtDlpReadsTheHtmlPageWithItsCaptions)
{
    const QJsonObject info = dumpJson(urls.page);
    EXPECT_EQ(info.value(QStringLiteral("extractor")).toString(), QStringLiteral("html5"));
    EXPECT_EQ(info.value(QStringLiteral("title")).toString(), QStringLiteral("Loopback Clip (1)"));
    const QJsonArray formats = info.value(QStringLiteral("formats")).toArray();
    ASSERT_EQ(formats.size(), 1);
    // The expected address is absolute: yt-dlp has to resolve the page's media reference against
    // the server that delivered the page.
    EXPECT_EQ(formats[0].toObject().value(QStringLiteral("url")).toString(),
              server->url(QStringLiteral("/page/clip.mp4")));
    const QJsonObject subtitles = info.value(QStringLiteral("subtitles")).toObject();
    ASSERT_EQ(subtitles.keys(), QStringList{QStringLiteral("en")});
    const QJsonObject english = subtitles.value(QStringLiteral("en")).toArray().at(0).toObject();
    EXPECT_EQ(english.value(QStringLiteral("ext")).toString(), QStringLiteral("vtt"));
    EXPECT_EQ(english.value(QStringLiteral("url")).toString(), server->url(QStringLiteral("/page/captions.en.vtt")));
    // Also holds when the key is absent, since a missing value converts to an empty object.
    EXPECT_TRUE(info.value(QStringLiteral("automatic_captions")).toObject().isEmpty());
}

// Covers what htmlPage() generates, with one plain and one DASH source. The title holds characters
// that are special in HTML, so it comes back unchanged only if the page escapes them and yt-dlp
// decodes them. The first track relies on the struct's defaults ("en", "subtitles"), the second
// sets its own language and kind.
TEST_F(FixtureTest, YtDlpReadsAGeneratedPageWithSeveralSourcesAndTracks)
{
    using Source = MediaFixtures::Source;
    using Track = MediaFixtures::Track;
    server->addPage(QStringLiteral("/generated/watch.html"),
                    MediaFixtures::htmlPage(
                        QStringLiteral("Two <Sources> & more"),
                        {Source{QStringLiteral("/media/small.mp4"), QStringLiteral("video/mp4"), 180},
                         Source{QStringLiteral("/dash/manifest.mpd"), QStringLiteral("application/dash+xml"), 0}},
                        {Track{QStringLiteral("/media/captions.en.vtt")},
                         Track{QStringLiteral("/media/captions.en.vtt"), QStringLiteral("de"),
                               QStringLiteral("Deutsch"), QStringLiteral("captions")}}));
    const QJsonObject info = dumpJson(server->url(QStringLiteral("/generated/watch.html")));
    EXPECT_EQ(info.value(QStringLiteral("title")).toString(), QStringLiteral("Two <Sources> & more (1)"));
    // Audio-only formats have no height and are stored as 0, yet they still count towards the size
    // checked below.
    QMap<QString, int> heights;
    for (const QJsonValue& value : info.value(QStringLiteral("formats")).toArray())
        heights.insert(value.toObject().value(QStringLiteral("format_id")).toString(),
                       value.toObject().value(QStringLiteral("height")).toInt());
    // The source's height of 180 becomes res="180" label="180p" in the page, and yt-dlp takes the
    // label as the format id.
    EXPECT_EQ(heights.value(QStringLiteral("180p")), 180);
    EXPECT_EQ(heights.size(), 6); // the labelled MP4 plus the five DASH formats
    // QJsonObject returns its keys sorted, so "de" comes first although the English track was
    // added first.
    EXPECT_EQ(info.value(QStringLiteral("subtitles")).toObject().keys(),
              (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
}

// Makes three real downloads: in ranges, after a broken transfer, and as separate DASH streams
// that need merging. The first two are compared byte for byte with the fixture on disk.
TEST_F(FixtureTest, YtDlpDownloadsThroughTheServer)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // Direct file in 50 kB ranges: every byte must come back as served.
    const auto direct =
        runTool(QStringLiteral("yt-dlp"),
                {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"), QStringLiteral("--no-progress"),
                 QStringLiteral("--http-chunk-size"), QStringLiteral("50K"), QStringLiteral("-o"),
                 out.filePath(QStringLiteral("direct.%(ext)s")), urls.mp4});
    ASSERT_TRUE(direct.succeeded()) << direct.standardError.toStdString();
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("direct.mp4"))), readFile(MediaFixtures::mp4()));
    // Matching bytes alone would also come from one plain request, so the server's log is searched
    // for a request that carried a Range header.
    bool sawRange = false;
    for (const auto& request : server->requests())
        sawRange |= request.path == QStringLiteral("/media/clip.mp4") && !request.header("range").isEmpty();
    EXPECT_TRUE(sawRange);

    // A transfer cut off half way is resumed with a Range request and still gives the same bytes.
    server->cutAfter(QStringLiteral("/media/small.mp4"), 20000);
    const auto resumed =
        runTool(QStringLiteral("yt-dlp"),
                {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"), QStringLiteral("--no-progress"),
                 QStringLiteral("-o"), out.filePath(QStringLiteral("resumed.%(ext)s")), urls.smallMp4});
    ASSERT_TRUE(resumed.succeeded()) << resumed.standardError.toStdString();
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("resumed.mp4"))), readFile(MediaFixtures::smallMp4()));
    // One request is cut and at least one more must fetch the rest. It is a lower bound because
    // yt-dlp decides how many requests it makes.
    EXPECT_GE(server->requestCount(QStringLiteral("/media/small.mp4")), 2);

    // DASH video + audio, merged by the real ffmpeg.
    const auto dash =
        runTool(QStringLiteral("yt-dlp"),
                {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"), QStringLiteral("--no-progress"),
                 QStringLiteral("-f"), QStringLiteral("1+3"), QStringLiteral("--merge-output-format"),
                 QStringLiteral("mp4"), QStringLiteral("-o"), out.filePath(QStringLiteral("dash.%(ext)s")), urls.dash});
    ASSERT_TRUE(dash.succeeded()) << dash.standardError.toStdString();
    const QJsonArray streams =
        probe(out.filePath(QStringLiteral("dash.mp4"))).value(QStringLiteral("streams")).toArray();
    QStringList codecs;
    for (const QJsonValue& stream : streams)
        codecs << stream.toObject().value(QStringLiteral("codec_name")).toString();
    // The order of streams in the merged file isn't part of the check; sorting puts "aac" before
    // "h264" whichever came first.
    codecs.sort();
    EXPECT_EQ(codecs, (QStringList{QStringLiteral("aac"), QStringLiteral("h264")}));
}

// Checks two kinds of refusal: a single failed segment, which yt-dlp must overcome by itself, and
// a page that stays closed until the right cookie is sent.
TEST_F(FixtureTest, YtDlpRetriesAfterAForbiddenFragmentAndReportsARefusedPage)
{
    QTemporaryDir out;
    // The segment must belong to the format requested below: v1 is the 180p variant, which yt-dlp
    // names "235". With another format the rule would never be triggered.
    server->failFirst(QStringLiteral("/hls/v1_000.ts"), 1);
    const auto hls = runTool(QStringLiteral("yt-dlp"),
                             {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"),
                              QStringLiteral("--no-progress"), QStringLiteral("-f"), QStringLiteral("235"),
                              QStringLiteral("-o"), out.filePath(QStringLiteral("hls.%(ext)s")), urls.hls});
    EXPECT_TRUE(hls.succeeded()) << hls.standardError.toStdString();
    // QFileInfo gives size 0 for a file that doesn't exist, so this covers a missing output too.
    EXPECT_TRUE(QFileInfo(out.filePath(QStringLiteral("hls.mp4"))).size() > 0);
    EXPECT_GE(server->requestCount(QStringLiteral("/hls/v1_000.ts")), 2);

    // Requests under /members/ now need the cookie SID=yes; the cookie file written further down
    // must carry the same name and value.
    server->requireCookie(QStringLiteral("/members/"), "SID", "yes");
    server->addPage(QStringLiteral("/members/watch.html"), "<html></html>");
    // Calls runTool directly because dumpJson would record the expected failure as a test failure.
    const auto refused =
        runTool(QStringLiteral("yt-dlp"),
                {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"),
                 QStringLiteral("--dump-single-json"), server->url(QStringLiteral("/members/watch.html"))});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.standardError.contains("HTTP Error 403")) << refused.standardError.toStdString();

    // The same page with the cookie in a Netscape cookies file.
    const QString cookies = out.filePath(QStringLiteral("cookies.txt"));
    QFile file(cookies);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Tab-separated fields: domain, whether subdomains match, path, HTTPS only, expiry, name,
    // value. The domain must be the host used in the server's URLs, and an expiry of 0 marks a
    // session cookie. The first line is the signature yt-dlp's cookie reader looks for.
    file.write("# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tSID\tyes\n");
    // Closing flushes the buffered text, so that yt-dlp finds the complete file.
    file.close();
    // The empty page was enough while access was refused, but now yt-dlp gets to read it and would
    // fail without any media. A single source with an empty type is written as the src attribute
    // of the video element.
    server->addPage(
        QStringLiteral("/members/watch.html"),
        MediaFixtures::htmlPage(QStringLiteral("Members"), {{QStringLiteral("/media/clip.mp4"), {}, 0}}, {}));
    const auto allowed =
        runTool(QStringLiteral("yt-dlp"),
                {QStringLiteral("--ignore-config"), QStringLiteral("--no-cache-dir"), QStringLiteral("--cookies"),
                 cookies, QStringLiteral("--dump-single-json"), server->url(QStringLiteral("/members/watch.html"))});
    EXPECT_TRUE(allowed.succeeded()) << allowed.standardError.toStdString();
}

} // namespace
