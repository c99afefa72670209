// Caption extraction against the real yt-dlp and ffmpeg, served by the loopback HTTP server.
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/ytdlp/Captions.h"

#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "SmallDisk.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTime>

#include "DownloadTestPrinters.h"

#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Looks in whatever folder TMPDIR names at the moment of the call, because on Unix
// QDir::tempPath() reads that variable. SetUp must have redirected it first, or folders of other
// processes would be counted too. An empty list means that no run left its folder behind.
QStringList transcriptFolders()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("VantleTranscript-*")}, QDir::Dirs | QDir::Hidden);
}

// Each test gets its own server and temporary folder, so request counts and leftover folders
// belong to that test alone. TMPDIR is shared by the whole process: SetUp redirects it, and
// TearDown puts it back only after looking for leftovers.
class CaptionRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnvironment::useFreshSettings();
        // Pages built by pageWithTrack name this one clip as their video, so it has to be served
        // before any of them is used.
        server.addFile(QStringLiteral("/c/clip.mp4"), MediaFixtures::smallMp4());
        // A temporary folder of our own, so runs of other test processes do not show up in it.
        ASSERT_TRUE(temp.isValid());
        oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp.path().toUtf8());
    }
    void TearDown() override
    {
        // Every run removes its folder, however it ended.
        EXPECT_EQ(transcriptFolders(), QStringList());
        // qgetenv gives an empty array for an unset variable as well as for an empty one, so in
        // both cases the variable is unset again.
        if (oldTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    }

    // A page whose one video has one caption track with the given WebVTT text.
    QUrl pageWithTrack(const QString& name, const QString& language, const QByteArray& vtt)
    {
        // The page names its clip and its track without a folder, so both resolve against the
        // page's own /c/. For the name "en" the track is /c/en.vtt and the page /c/en.html, which
        // is why tests pick a name for each page.
        server.addPage(QStringLiteral("/c/%1.vtt").arg(name), vtt, "text/vtt; charset=utf-8");
        server.addPage(
            QStringLiteral("/c/%1.html").arg(name),
            MediaFixtures::htmlPage(QStringLiteral("Captions"), {{QStringLiteral("clip.mp4"), {}, 0}},
                                    {{QStringLiteral("%1.vtt").arg(name), language, QStringLiteral("Lang")}}));
        return QUrl(server.url(QStringLiteral("/c/%1.html").arg(name)));
    }

    LoopbackHttpServer server;
    // Created with the fixture, before SetUp changes TMPDIR, so it lies in the usual temporary
    // folder. It is deleted with the fixture, after TearDown has run.
    QTemporaryDir temp;
    QByteArray oldTemp;
};

} // namespace

TEST_F(CaptionRunTest, EnglishTrackBecomesPlainText)
{
    const QUrl page = pageWithTrack(QStringLiteral("en"), QStringLiteral("en"),
                                    "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<i>Tom</i> &amp; <b>Jerry</b>\n\n"
                                    "00:00:01.000 --> 00:00:02.000\nTom &amp; Jerry\n\n"
                                    "00:00:02.000 --> 00:00:03.000\nSay &quot;hi&quot;\n  again\n");
    const QString text =
        YTDLPService::transcript(page, SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                 std::make_shared<AnalysisControl>());
    // Three cues give two lines. The first becomes "Tom & Jerry" once its tags are removed and its
    // entity is decoded; the second is then identical and is dropped; the two lines of the third,
    // one of them indented, are joined by a single space.
    EXPECT_EQ(text, QStringLiteral("Tom & Jerry\nSay \"hi\" again"));
}

// Captions that roll like YouTube's automatic ones: each cue repeats the line before its new one. After
// yt-dlp and ffmpeg have turned them into SRT, every spoken line appears once.
TEST_F(CaptionRunTest, RollingCaptionsComeOutOnce)
{
    const QUrl page = pageWithTrack(QStringLiteral("roll"), QStringLiteral("en"),
                                    "WEBVTT\n\n"
                                    "00:00:00.000 --> 00:00:01.000\nwelcome back everyone\n\n"
                                    "00:00:01.000 --> 00:00:02.000\nwelcome back everyone\ntoday we look at\n\n"
                                    "00:00:02.000 --> 00:00:03.000\ntoday we look at\nrolling captions\n");
    const QString text =
        YTDLPService::transcript(page, SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                 std::make_shared<AnalysisControl>());
    // The cues hold 1 + 2 + 2 = 5 lines; two of them repeat the line before, which leaves three.
    EXPECT_EQ(text, QStringLiteral("welcome back everyone\ntoday we look at\nrolling captions"));
}

TEST_F(CaptionRunTest, LanguageCodeWithDashIsMatchedExactly)
{
    // The bytes C3 A1 are "á" in UTF-8, the charset that pageWithTrack announces. They must come
    // back as that one character.
    const QUrl page = pageWithTrack(QStringLiteral("pt"), QStringLiteral("pt-BR"),
                                    "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nOl\xc3\xa1 mundo\n");
    const QString text =
        YTDLPService::transcript(page, SubtitleTrack{QStringLiteral("pt-BR"), QStringLiteral("Portuguese"), false},
                                 std::make_shared<AnalysisControl>());
    EXPECT_EQ(text, QStringLiteral("Ol\u00e1 mundo"));

    // "pt" alone is a different track: nothing matches it.
    try {
        // The page still offers only "pt-BR". If the code were taken as a prefix, this call would
        // return the text above instead of throwing.
        YTDLPService::transcript(page, SubtitleTrack{QStringLiteral("pt"), QStringLiteral("Portuguese"), false},
                                 std::make_shared<AnalysisControl>());
        FAIL() << "expected an error";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(),
                  QStringLiteral("This caption track could not be downloaded. Try another language or video."));
    }
}

// The page does list an "en" track, and the request differs from the one in
// EnglishTrackBecomesPlainText only in the last field of SubtitleTrack. That must be enough to
// fail, not to fall back on the listed track.
TEST_F(CaptionRunTest, MissingAutomaticTrack)
{
    try {
        YTDLPService::transcript(
            pageWithTrack(QStringLiteral("auto"), QStringLiteral("en"), "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\nx\n"),
            SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), true}, std::make_shared<AnalysisControl>());
        FAIL() << "expected an error";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.kind(), DownloadError::Kind::commandFailed);
        EXPECT_EQ(e.errorDescription(),
                  QStringLiteral("This caption track could not be downloaded. Try another language or video."));
    }
}

TEST_F(CaptionRunTest, EmptyTrackAndToolFailure)
{
    try {
        // The track exists and has a cue, but a lone space between tags leaves no text. This case
        // has a message of its own, separate from a track that could not be downloaded.
        YTDLPService::transcript(pageWithTrack(QStringLiteral("empty"), QStringLiteral("en"),
                                               "WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n<i> </i>\n"),
                                 SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                 std::make_shared<AnalysisControl>());
        FAIL() << "expected an error";
    } catch (const DownloadError& e) {
        EXPECT_EQ(e.errorDescription(), QStringLiteral("This caption track is empty. Try another language or video."));
    }
    try {
        // No page was added at this address, so the page itself fails to load. The 404 must stay
        // visible in the message instead of being replaced by the general sentence about the
        // track.
        YTDLPService::transcript(QUrl(server.url(QStringLiteral("/c/nothing.html"))),
                                 SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                 std::make_shared<AnalysisControl>());
        FAIL() << "expected an error";
    } catch (const DownloadError& e) {
        EXPECT_TRUE(e.errorDescription().contains(QLatin1String("404"))) << e.errorDescription().toStdString();
    }
}

// The temporary folder on a full disk: the captions cannot be written whole, and the message says so in
// plain words, naming the folder, instead of handing back part of the text or blaming the track. With
// 150 KiB free the downloaded captions fit and their conversion does not.
TEST_F(CaptionRunTest, AFullTemporaryFolderIsNamed)
{
    VANTLE_REQUIRE_SMALL_DISK();
    SmallDisk disk(1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    QByteArray vtt = "WEBVTT\n\n";
    // One cue a second, shown for 900 ms; the last starts at 00:24:59.000. The number makes each
    // line different, so none is dropped as a repeat. A cue takes 61 bytes plus its digits, which
    // makes 96,398 bytes in all, about 94 KiB.
    for (int cue = 0; cue < 1500; ++cue) {
        const QByteArray start = QTime(0, 0).addMSecs(cue * 1000).toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
        const QByteArray end = QTime(0, 0).addMSecs(cue * 1000 + 900).toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
        vtt += start + " --> " + end + "\nLine number " + QByteArray::number(cue) + " of the long talk\n\n";
    }
    const QUrl page = pageWithTrack(QStringLiteral("long"), QStringLiteral("en"), vtt);
    qputenv("TMPDIR", disk.path().toUtf8());
    // Runs on each way out, a failed ASSERT included, and before the disk is destroyed because it
    // is declared after it. TearDown then finds TMPDIR on the fixture's folder again.
    const auto restore = qScopeGuard([&] { qputenv("TMPDIR", temp.path().toUtf8()); });
    // No room at all, then room for about half of the 94 KiB, then room for the captions but not
    // for an SRT copy of similar size beside them: 94 + 94 = 188 KiB, more than 150.
    for (const qint64 bytesLeft : {qint64(0), qint64(48 * 1024), qint64(150 * 1024)}) {
        SCOPED_TRACE(bytesLeft);
        ASSERT_TRUE(disk.leaveFree(bytesLeft));
        try {
            const QString text =
                YTDLPService::transcript(page, SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                         std::make_shared<AnalysisControl>());
            ADD_FAILURE() << "expected an error, got " << text.count(QLatin1Char('\n')) + 1 << " lines";
        } catch (const DownloadError& e) {
            EXPECT_EQ(e.kind(), DownloadError::Kind::commandFailed);
            EXPECT_TRUE(e.errorDescription().startsWith(QLatin1String("The disk is full")))
                << e.errorDescription().toStdString();
            EXPECT_TRUE(e.errorDescription().contains(disk.path())) << e.errorDescription().toStdString();
        }
        // Checked here in each round because TearDown looks only in the fixture's own folder,
        // never on this disk.
        EXPECT_EQ(QDir(disk.path()).entryList({QStringLiteral("VantleTranscript-*")}, QDir::Dirs | QDir::Hidden),
                  QStringList());
    }
    // With space again, the same page must give the whole text, which shows that the failures came
    // from the disk and not from the track.
    disk.removeFiller();
    const QString text =
        YTDLPService::transcript(page, SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                 std::make_shared<AnalysisControl>());
    EXPECT_EQ(text.count(QLatin1Char('\n')) + 1, 1500);
}

TEST_F(CaptionRunTest, CancelledTokenStartsNothing)
{
    auto control = std::make_shared<AnalysisControl>();
    control->cancel();
    // The control is cancelled before the call, so the outcome must be CancellationError and not a
    // DownloadError about the page, which was never added to the server.
    EXPECT_THROW(YTDLPService::transcript(QUrl(server.url(QStringLiteral("/c/x.html"))),
                                          SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                                          control),
                 CancellationError);
    EXPECT_EQ(server.totalRequestCount(), 0);
}
