/*
 * Feeds sample yt-dlp output lines to the parser and to the reader that collects a run's state,
 * and checks the argument lists and output file names built for yt-dlp. The reader tests build a
 * DownloadJob, pass lines to handleLine in the order a run would print them, and then query what
 * has piled up: finished files, kept lines, refusals, the size-limit stop. Order matters there,
 * because later lines replace counts or change how a failure is judged. The argument and
 * step-output tests are plain input-to-list comparisons in which the order of entries counts too.
 */
#include "engine/ytdlp/ProgressLines.h"
#include "engine/ytdlp/Captions.h"
#include "engine/ytdlp/DownloadRunner.h"

#include "DownloadTestPrinters.h"

#include <gtest/gtest.h>

using namespace YTDLPService;

namespace {

// With two parts the job carries the format IDs "0" and "3", which are the first fields of the
// PROGRESS lines used below; with any other count both IDs stay empty. The limit is in bytes, and
// leaving it out means no cap.
DownloadJob jobWith(int parts, std::optional<qint64> limit = std::nullopt)
{
    return DownloadJob({.url = QUrl(QStringLiteral("http://127.0.0.1/v")),
                        .formatSelector = parts == 2 ? QStringLiteral("0+3") : QStringLiteral("mp4"),
                        .outputExtension = QStringLiteral("mp4"),
                        .expectedParts = parts,
                        .videoFormatID = parts == 2 ? std::optional<QString>(QStringLiteral("0")) : std::nullopt,
                        .audioFormatID = parts == 2 ? std::optional<QString>(QStringLiteral("3")) : std::nullopt,
                        .destination = QStringLiteral("/downloads"),
                        .maximumSourceBytes = limit});
}

} // namespace

// Field order is format ID, downloaded, total, estimated total, speed, status, file name, the same
// order as the progress template in the FullCommandLine test. The boolean in the expected value
// tells whether the status was "finished".
TEST(ParseProgressTest, Fields)
{
    const auto p = parseProgress(u"PROGRESS|137|1024|4096|5000|2048.5|downloading|/d/a.f137.mp4.part");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (DownloadProgress{1024, 4096, 5000, 2048.5, false, QStringLiteral("/d/a.f137.mp4.part"),
                                    QStringLiteral("137")}));

    // "NA" turns an optional field into nullopt, for the format ID and file name as well. The
    // downloaded count, 7 here, is the one number the line cannot do without.
    const auto na = parseProgress(u"PROGRESS|NA|7|NA|NA|NA|finished|NA");
    ASSERT_TRUE(na);
    EXPECT_EQ(*na, (DownloadProgress{7, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt}));
}

// A bad downloaded count rejects the whole line, while a bad total or speed only empties that
// field. In the row with 12.9, -4 and -2 the count is cut to 12 and the total and speed become
// nullopt. A total of 0 also counts as unknown, but a speed of 0 is kept as 0.0.
TEST(ParseProgressTest, Table)
{
    const struct {
        const char16_t* line;
        bool parses;
        // 9223372036854775808 is one more than qint64 can hold, so it is refused as a count and
        // dropped as a total. 9223372036854774784 is the largest double below that bound and must
        // come through exactly.
        qint64 downloaded;
        std::optional<qint64> total;
        std::optional<double> speed;
        // The name is the last field and takes the rest of the line, bars included, so
        // "a|b||c.mp4" stays whole. An empty last field gives a present but empty string, which
        // differs from the nullopt that "NA" gives.
        std::optional<QString> filename;
    } cases[] = {
        {u"PROGRESS|1|NA|10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1|-1|10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1||10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1|inf|10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1|nan|10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1|9223372036854775808|10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1|1e30|10|NA|5|downloading|f", false, 0, {}, {}, {}},
        {u"PROGRESS|1|5|10|NA|5|downloading", false, 0, {}, {}, {}}, // seven fields
        {u"PROGRESS|1|0|0|NA|0|downloading|f", true, 0, std::nullopt, 0.0, QStringLiteral("f")},
        {u"PROGRESS|1|12.9|-4|NA|-2|downloading|f", true, 12, std::nullopt, std::nullopt, QStringLiteral("f")},
        {u"PROGRESS|1|5|9223372036854775808|NA|NA|downloading|f", true, 5, std::nullopt, std::nullopt,
         QStringLiteral("f")},
        {u"PROGRESS|1|9223372036854774784|9.2e18|NA|NA|downloading|f", true, 9223372036854774784LL,
         9200000000000000000LL, std::nullopt, QStringLiteral("f")},
        {u"PROGRESS|1|5|10|NA|NA|downloading|a|b||c.mp4", true, 5, 10, std::nullopt, QStringLiteral("a|b||c.mp4")},
        {u"PROGRESS|1|5|10|NA|NA|downloading|", true, 5, 10, std::nullopt, QString()},
        // Parsing never follows the process locale: a decimal comma is not a number.
        {u"PROGRESS|1|5,5|10|NA|NA|downloading|f", false, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.line);
        const auto p = parseProgress(text);
        // This has to be an ASSERT, since the comparisons below dereference p; a mismatch ends the
        // whole table, not just this row.
        ASSERT_EQ(p.has_value(), c.parses) << text.toStdString();
        // For rejected rows the remaining columns are only placeholders and are not compared.
        if (!p)
            continue;
        EXPECT_EQ(p->downloaded, c.downloaded) << text.toStdString();
        EXPECT_EQ(p->total, c.total) << text.toStdString();
        EXPECT_EQ(p->speed, c.speed) << text.toStdString();
        EXPECT_EQ(p->filename, c.filename) << text.toStdString();
    }
}

// The limit applies to the sum of the latest counts per part, not to each part alone: neither 60
// nor 50 passes 100, but together they do.
TEST(DownloadOutputReaderTest, SizeLimitCountsPartsTogether)
{
    // Limit 100: the video part reports 60, the audio part 50 → the second report passes the limit, is still
    // reported, and asks for the stop exactly once; later reports are not.
    const DownloadJob job = jobWith(2, 100);
    DownloadOutputReader reader(job);
    auto first = reader.handleLine("PROGRESS|0|60|60|NA|NA|finished|/d/x.f0.mp4");
    EXPECT_TRUE(first.progress);
    EXPECT_FALSE(first.stopForSizeLimit);
    // A caption file's progress neither counts nor reports.
    auto caption = reader.handleLine("PROGRESS|NA|500|500|NA|NA|finished|/d/x.en.vtt");
    // "NA" matches neither format ID of the job, so the 500 bytes are left out. Had they counted,
    // the stop would already be requested here and not at the audio line.
    EXPECT_FALSE(caption.progress);
    EXPECT_FALSE(caption.stopForSizeLimit);
    auto second = reader.handleLine("PROGRESS|3|50|NA|NA|NA|downloading|/d/x.f3.m4a");
    EXPECT_TRUE(second.progress);
    // 60 + 50 = 110 is over 100. The audio line gives no total, so the decision rests on the bytes
    // downloaded so far.
    EXPECT_TRUE(second.stopForSizeLimit);
    EXPECT_TRUE(reader.exceededSizeLimit());
    // What yt-dlp printed before the stop reached it is no progress of the stopped download, but a part it
    // finished meanwhile is still one of the run's files (the clean-up looks for them).
    const auto late = reader.handleLine("PROGRESS|3|70|NA|NA|NA|finished|/d/x.f3.m4a");
    // The sum is now 60 + 70 = 130, still over the limit, yet the stop must not be requested a
    // second time.
    EXPECT_FALSE(late.stopForSizeLimit);
    EXPECT_FALSE(late.progress);
    // The caption is absent because this list holds only files of the job's own parts, in the
    // order they finished.
    EXPECT_EQ(reader.finishedFiles(), (QStringList{QStringLiteral("/d/x.f0.mp4"), QStringLiteral("/d/x.f3.m4a")}));

    // A later count of the same part replaces the earlier one: 40 + 50 stays within 100.
    DownloadOutputReader again(job);
    again.handleLine("PROGRESS|0|90|NA|NA|NA|downloading|f");
    again.handleLine("PROGRESS|0|40|NA|NA|NA|downloading|f"); // restarted after a refusal
    // Keeping the highest count would give 90 + 50 = 140, and adding up every report would give
    // 180; both would wrongly stop the run.
    EXPECT_FALSE(again.handleLine("PROGRESS|3|50|NA|NA|NA|downloading|g").stopForSizeLimit);
}

// Two lists are kept side by side: finishedFiles for the media parts and downloadedFiles for those
// plus captions. A file enters them when its line says "finished", even if the line has no usable
// count.
TEST(DownloadOutputReaderTest, FilesOfTheRunIncludeCaptionsAndFilesAlreadyDownloaded)
{
    const DownloadJob job = jobWith(2, std::nullopt);
    DownloadOutputReader reader(job);
    // The ".part" name must not appear in either list, because it belongs to a line that is still
    // "downloading".
    reader.handleLine("PROGRESS|0|10|60|NA|NA|downloading|/d/x.f0.mp4.part");
    reader.handleLine("PROGRESS|0|60|60|NA|NA|finished|/d/x.f0.mp4");
    reader.handleLine("PROGRESS|NA|500|500|NA|NA|finished|/d/x.en.vtt");
    // A part that an earlier run downloaded: finished without a count, and not reported.
    EXPECT_FALSE(reader.handleLine("PROGRESS|3|NA|50|NA|NA|finished|/d/x.f3.m4a").progress);
    // Without a count and not finished: nothing.
    reader.handleLine("PROGRESS|3|NA|50|NA|NA|downloading|/d/y.f3.m4a");
    EXPECT_EQ(reader.finishedFiles(), (QStringList{QStringLiteral("/d/x.f0.mp4"), QStringLiteral("/d/x.f3.m4a")}));
    // Entries follow the order of the "finished" lines, which is why the caption stands between
    // the two parts.
    EXPECT_EQ(reader.downloadedFiles(), (QStringList{QStringLiteral("/d/x.f0.mp4"), QStringLiteral("/d/x.en.vtt"),
                                                     QStringLiteral("/d/x.f3.m4a")}));
}

// One reader is carried through the whole test, so each block relies on the lines fed before it.
// The kept lines act as a check that RESULT, STEP and blank lines do not push ordinary output out.
TEST(DownloadOutputReaderTest, ResultForbiddenAndKeptLines)
{
    const DownloadJob job = jobWith(1);
    DownloadOutputReader reader(job);
    // Before any line has arrived there is nothing to quote, so a general sentence stands in.
    EXPECT_EQ(reader.failureMessage(), QStringLiteral("The download failed."));
    for (int i = 0; i < 40; ++i)
        reader.handleLine(QByteArray("[info] line ") + QByteArray::number(i));
    EXPECT_EQ(reader.keptLines().size(), 30);
    EXPECT_EQ(reader.keptLines().first(), QStringLiteral("[info] line 10"));
    // As long as no error line has been seen, the last kept line serves as the message.
    EXPECT_EQ(reader.failureMessage(), QStringLiteral("[info] line 39"));
    reader.handleLine("  ");
    reader.handleLine("RESULT|/d/first.mp4");
    // The later RESULT replaces the earlier one. Blanks at the end are trimmed, but the " | "
    // inside the path is part of the name and must survive.
    reader.handleLine("RESULT|/d/a | b.mp4  ");
    EXPECT_EQ(reader.resultPath(), QStringLiteral("/d/a | b.mp4"));
    // The files the steps after the download start from, each once, never a kept line.
    reader.handleLine("STEP|/d/a | b.webm");
    reader.handleLine("STEP|/d/a | b.webm");
    // A STEP line without a path adds no entry, so the list below still has exactly one.
    reader.handleLine("STEP|");
    EXPECT_EQ(reader.stepFiles(), QStringList{QStringLiteral("/d/a | b.webm")});
    EXPECT_EQ(reader.keptLines().size(), 30);
    EXPECT_EQ(reader.keptLines().last(), QStringLiteral("[info] line 39"));
    EXPECT_FALSE(reader.isForbidden());
    // The text is in lower case on purpose of the check below: the search for a 403 refusal must
    // not depend on case.
    reader.handleLine("ERROR: unable to download video data: http error 403: forbidden");
    reader.handleLine("WARNING: retrying");
    reader.handleLine("Error: second");
    EXPECT_TRUE(reader.isForbidden());
    // Once there are error lines, the message is made of those alone, in order and one per line.
    // The warning between them is left out, and "Error:" counts the same as "ERROR:".
    EXPECT_EQ(reader.failureMessage(),
              QStringLiteral("ERROR: unable to download video data: http error 403: forbidden\nError: second"));

    // A fresh reader is needed because a refusal, once seen, stays set in the first one. Here the
    // refusal comes in a line without an "ERROR:" prefix and must still be noticed.
    DownloadOutputReader other(job);
    other.handleLine("[download] Got error: 403: FORBIDDEN");
    EXPECT_TRUE(other.isForbidden());
    EXPECT_FALSE(other.abortedOnFragment());
    other.handleLine("ERROR: fragment 2 not found, unable to continue");
    EXPECT_TRUE(other.abortedOnFragment());
}

// A fragment abort names the fragment but not the cause, so the cause is taken from the error
// lines before it. Those lines count only if they concern the fragment that stopped the run.
TEST(DownloadOutputReaderTest, TheFragmentThatStoppedTheRunIsJudgedByTheLinesBeforeIt)
{
    using Failure = DownloadOutputReader::FragmentFailure;
    const DownloadJob job({.formatSelector = QStringLiteral("0+3"), .expectedParts = 2});
    // The number is what ties the lines together: "Retrying fragment 3" explains this abort,
    // "Retrying fragment 2" does not, and without an explanation the result is silent.
    const QByteArray abort = "ERROR: fragment 3 not found, unable to continue";
    const QByteArray progress = "PROGRESS|0|1000|NA|NA|NA|downloading|/d/a.f0.mp4";
    const struct {
        const char* name;
        QList<QByteArray> lines;
        // The value none is reserved for runs without an abort line, so a 403 on its own, as in
        // the last row, still gives none.
        Failure expected;
    } cases[] = {
        // yt-dlp drops a fragment over "--max-filesize" without a word.
        {"nothing printed", {progress, abort}, Failure::silent},
        {"refused",
         {"[download] Got error: HTTP Error 403: Forbidden. Retrying fragment 3 (1/3)...",
          "ERROR: [download] Got error: HTTP Error 403: Forbidden. Giving up after 3 retries", abort},
         Failure::forbidden},
        {"another HTTP error",
         {"[download] Got error: HTTP Error 500: Internal Server Error. Retrying fragment 3 (1/3)...", abort},
         Failure::other},
        {"dropped connection",
         {"[download] Got error: 1000 bytes read, 4000 more expected. Retrying fragment 3 (1/3)...", abort},
         Failure::other},
        // An earlier fragment was refused once and fetched on its repeat; the one that stopped was cut off.
        {"refused earlier, dropped last",
         {"[download] Got error: HTTP Error 403: Forbidden. Retrying fragment 2 (1/3)...",
          "[download] Got error: 1000 bytes read, 4000 more expected. Retrying fragment 3 (1/3)...", abort},
         Failure::other},
        // An earlier fragment's refusal is over once it was fetched; the last one was dropped silently.
        {"refused earlier, then fetched",
         {"[download] Got error: HTTP Error 403: Forbidden. Retrying fragment 2 (1/3)...", progress, abort},
         Failure::silent},
        {"refused earlier, other fragment",
         {"[download] Got error: HTTP Error 403: Forbidden. Retrying fragment 2 (1/3)...", abort},
         Failure::silent},
        {"no fragment stopped", {"[download] Got error: HTTP Error 403: Forbidden. Retrying (1/2)..."}, Failure::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own reader, or a refusal from one row would explain the abort in the
        // next.
        DownloadOutputReader reader(job);
        for (const QByteArray& line : c.lines)
            reader.handleLine(line);
        EXPECT_EQ(reader.fragmentFailure(), c.expected);
        // The two queries must agree: every kind other than none, silent included, means that the
        // run was aborted on a fragment.
        EXPECT_EQ(reader.abortedOnFragment(), c.expected != Failure::none);
    }
}

// File names come back from these lines and are later looked up on disk, so a wrong decoding would
// point to a file that does not exist.
TEST(DownloadOutputReaderTest, DecodesBytesAsUtf8)
{
    const DownloadJob job = jobWith(1);
    DownloadOutputReader reader(job);
    // "é" is two bytes; the platform reader splits on raw line feeds, so it arrives whole.
    reader.handleLine("RESULT|/d/Caf\xc3\xa9.mp4");
    EXPECT_EQ(reader.resultPath(), QStringLiteral("/d/Caf\u00e9.mp4"));
    reader.handleLine("ERROR: bad \xff\xfe bytes");
    // Neither byte can occur in UTF-8, so each becomes one replacement character and the rest of
    // the line is kept instead of being dropped.
    EXPECT_EQ(reader.keptLines().last(), QStringLiteral("ERROR: bad \uFFFD\uFFFD bytes"));
    // The carriage return at the end must be stripped, or it would become part of the file name,
    // which is the last field. The job has no format IDs here, and the line is still reported.
    const auto outcome = reader.handleLine("PROGRESS|mp4|10|20|NA|NA|downloading|/d/\xe6\x97\xa5.mp4\r");
    ASSERT_TRUE(outcome.progress);
    EXPECT_EQ(outcome.progress->filename, QStringLiteral("/d/\u65e5.mp4"));
}

// Compares the complete list, so adding, dropping or moving an argument in downloadArguments needs
// the same change here.
TEST(DownloadArgumentsTest, FullCommandLine)
{
    DownloadJob job({.url = QUrl(QStringLiteral("https://www.youtube.com/watch?v=abc&t=1")),
                     .formatSelector = QStringLiteral("137+140"),
                     .outputExtension = QStringLiteral("mp4"),
                     .expectedParts = 2,
                     .destination = QStringLiteral("/home/u/Videos"),
                     .subtitleTrack = SubtitleTrack{QStringLiteral("pt-BR.x"), QStringLiteral("Portuguese"), true},
                     .outputTemplate = QStringLiteral("%(title)s.%(ext)s"),
                     .maximumSourceBytes = 1'000'000});
    // The true marks a session attempt: it lets the cookie arguments in and adds "--verbose". The
    // last list is added regardless of the session.
    const QStringList args = downloadArguments(job, QStringLiteral("/opt/ff/bin/ffmpeg"), true,
                                               {QStringLiteral("--cookies"), QStringLiteral("/tmp/c.txt")},
                                               {QStringLiteral("--js-runtimes"), QStringLiteral("deno:/d")});
    // "--ffmpeg-location" gets the folder of the binary passed in. The subtitle language is a
    // regular expression to yt-dlp, so "pt-BR.x" is escaped and anchored; a bare dot would match
    // any character. "--" ends the options, so whatever follows is read as a link even if it
    // begins with a dash.
    const QStringList expected{
        "--ignore-config",
        "--no-playlist",
        "--no-warnings",
        "--newline",
        "--progress",
        "--continue",
        "--retries",
        "2",
        "--fragment-retries",
        "3",
        "--retry-sleep",
        "1",
        "--progress-delta",
        "0.05",
        "--progress-template",
        "download:PROGRESS|%(info.format_id)s|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
        "%(progress.total_bytes_estimate)s|%(progress.speed)s|%(progress.status)s|%(progress.filename)s",
        "--print",
        "after_move:RESULT|%(filepath)s",
        "--print",
        "post_process:STEP|%(filepath)s",
        "--ffmpeg-location",
        "/opt/ff/bin",
        "--paths",
        "/home/u/Videos",
        "--output",
        "%(title)s.%(ext)s",
        "--format",
        "137+140",
        "--max-filesize",
        "1000000",
        "--abort-on-unavailable-fragments",
        "--keep-video",
        "--write-auto-subs",
        "--sub-langs",
        "^pt\\-BR\\.x$",
        "--sub-format",
        "srt/best",
        "--convert-subs",
        "srt",
        "--merge-output-format",
        "mp4",
        "--remux-video",
        "mp4",
        "--js-runtimes",
        "deno:/d",
        "--cookies",
        "/tmp/c.txt",
        "--verbose",
        "--",
        "https://www.youtube.com/watch?v=abc&t=1"};
    EXPECT_EQ(args, expected);
}

// Covers what the full command line cannot show: options that must be missing for audio, for a job
// without a cap and for an attempt without the session.
TEST(DownloadArgumentsTest, AudioOnlyAndPlainAttempt)
{
    DownloadJob job({.url = QUrl(QStringLiteral("http://127.0.0.1:8080/-v")),
                     .formatSelector = QStringLiteral("bestaudio/best"),
                     .audioOnly = true,
                     .outputExtension = QStringLiteral("mp3"),
                     .destination = QStringLiteral("/d"),
                     .subtitleTrack = SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false}});
    const QStringList args = downloadArguments(job, QStringLiteral("/usr/bin/ffmpeg"), false,
                                               {QStringLiteral("--cookies"), QStringLiteral("x")}, {});
    EXPECT_TRUE(args.contains(QStringLiteral("--extract-audio")));
    // The last member of SubtitleTrack picks the option: false asks for "--write-subs", true, as
    // in the test above, for "--write-auto-subs".
    EXPECT_TRUE(args.contains(QStringLiteral("--write-subs")));
    // The anchors keep the expression from also matching longer codes such as "en-US".
    EXPECT_TRUE(args.contains(QStringLiteral("^en$")));
    // Audio is converted by "--extract-audio", so the mp3 extension must not lead to a merge or
    // remux into that container.
    EXPECT_FALSE(args.contains(QStringLiteral("--merge-output-format")));
    EXPECT_FALSE(args.contains(QStringLiteral("--remux-video")));
    EXPECT_FALSE(args.contains(QStringLiteral("--max-filesize")));
    // A fragment that cannot be fetched stops the attempt also without a size cap.
    EXPECT_TRUE(args.contains(QStringLiteral("--abort-on-unavailable-fragments")));
    EXPECT_FALSE(args.contains(QStringLiteral("--verbose")));
    EXPECT_FALSE(args.contains(QStringLiteral("--cookies"))); // session arguments only on a session attempt
    EXPECT_EQ(args.mid(args.size() - 2), (QStringList{"--", "http://127.0.0.1:8080/-v"}));

    // mkv remuxes, webm neither merges nor remuxes.
    job.audioOnly = false;
    // The job is reused, so audioOnly has to be cleared first; otherwise the missing remux would
    // prove nothing about WebM.
    job.outputExtension = QStringLiteral("webm");
    job.formatSelector = QStringLiteral("2");
    EXPECT_FALSE(downloadArguments(job, "/usr/bin/ffmpeg", false, {}, {}).contains(QStringLiteral("--remux-video")));
    job.outputExtension = QStringLiteral("mkv");
    EXPECT_TRUE(downloadArguments(job, "/usr/bin/ffmpeg", false, {}, {}).contains(QStringLiteral("--remux-video")));
}

// The caption run fetches no media and writes under the fixed name "caption", so the result can be
// found in its folder without knowing the title.
TEST(CaptionArgumentsTest, CommandLine)
{
    const QStringList args =
        captionArguments(QUrl(QStringLiteral("https://youtu.be/abc")),
                         SubtitleTrack{QStringLiteral("en.1"), QStringLiteral("English"), false},
                         QStringLiteral("/usr/bin/ffmpeg"), QStringLiteral("/tmp/VantleTranscript-X"), {},
                         {QStringLiteral("--cookies-from-browser"), QStringLiteral("firefox")});
    // "-xerror" makes ffmpeg fail on an error during the conversion instead of carrying on. Unlike
    // a download's session attempt, this command gets the cookie arguments without "--verbose".
    // The dot in "en.1" is escaped for the same reason as in a download.
    const QStringList expected{"--ignore-config",
                               "--no-playlist",
                               "--no-warnings",
                               "--skip-download",
                               "--socket-timeout",
                               "20",
                               "--retries",
                               "2",
                               "--write-subs",
                               "--sub-langs",
                               "^en\\.1$",
                               "--sub-format",
                               "srt/vtt/best",
                               "--convert-subs",
                               "srt",
                               "--postprocessor-args",
                               "SubtitlesConvertor:-xerror",
                               "--ffmpeg-location",
                               "/usr/bin",
                               "--paths",
                               "/tmp/VantleTranscript-X",
                               "--output",
                               "caption.%(ext)s",
                               "--cookies-from-browser",
                               "firefox",
                               "--",
                               "https://youtu.be/abc"};
    EXPECT_EQ(args, expected);
}

// What yt-dlp's steps after the download may write, from what it printed: the merge's result and its ".temp"
// file, the MP3, the remux, the fix-up of a part, the SRT of a converted caption; never a downloaded file.
TEST(StepOutputsTest, Table)
{
    // These jobs differ in what decides the outputs: the target extension and whether only audio
    // is wanted. Each is copied into its rows, so the rows do not affect one another.
    DownloadJob merge = jobWith(2);
    DownloadJob audio = jobWith(1);
    audio.audioOnly = true;
    audio.outputExtension = QStringLiteral("mp3");
    DownloadJob webm = jobWith(1);
    webm.outputExtension = QStringLiteral("webm");
    // The dot inside the brackets checks that only the last extension is exchanged: "Clip
    // [a.b].en.vtt" must become "Clip [a.b].en.srt".
    const QString part0 = QStringLiteral("/d/Clip [a.b].f0.mp4");
    const QString part3 = QStringLiteral("/d/Clip [a.b].f3.m4a");
    const QString caption = QStringLiteral("/d/Clip [a.b].en.vtt");
    const QString srtCaption = QStringLiteral("/d/Clip [a.b].de.srt");
    // The three input lists correspond to what the reader gathers as step files, finished parts
    // and all downloaded files.
    struct Case {
        const char* name;
        DownloadJob job;
        QStringList steps, parts, downloaded, expected;
    };
    // For "/d/Talk.webm" with an mp3 target, the new extension gives "/d/Talk.mp3" and the
    // temporary name "/d/Talk.temp.webm"; the WebM itself is left out because it was downloaded.
    // The same rule removes "/d/Talk.mp3" when that was the download. A caption that is already
    // SRT adds nothing. The leading dot of ".hidden" does not start an extension, so its temporary
    // name is ".hidden.temp".
    const QList<Case> cases{
        {"DASH merge with a caption",
         merge,
         {QStringLiteral("/d/Clip [a.b].mp4")},
         {part0, part3},
         {caption, part0, part3},
         {QStringLiteral("/d/Clip [a.b].mp4"), QStringLiteral("/d/Clip [a.b].temp.mp4"),
          QStringLiteral("/d/Clip [a.b].f0.temp.mp4"), QStringLiteral("/d/Clip [a.b].f3.temp.m4a"),
          QStringLiteral("/d/Clip [a.b].en.srt")}},
        {"MP3 from a downloaded file",
         audio,
         {QStringLiteral("/d/Talk.webm")},
         {QStringLiteral("/d/Talk.webm")},
         {QStringLiteral("/d/Talk.webm"), srtCaption},
         {QStringLiteral("/d/Talk.mp3"), QStringLiteral("/d/Talk.temp.webm")}},
        {"MP3 that already is one",
         audio,
         {QStringLiteral("/d/Talk.mp3")},
         {QStringLiteral("/d/Talk.mp3")},
         {QStringLiteral("/d/Talk.mp3")},
         {QStringLiteral("/d/Talk.temp.mp3")}},
        {"remux of a WebM into MP4",
         jobWith(1),
         {QStringLiteral("/d/.hidden.webm")},
         {QStringLiteral("/d/.hidden.webm")},
         {QStringLiteral("/d/.hidden.webm")},
         {QStringLiteral("/d/.hidden.mp4"), QStringLiteral("/d/.hidden.temp.webm")}},
        {"no remux for WebM, a name without extension",
         webm,
         {QStringLiteral("/d/.hidden")},
         {QStringLiteral("/d/.hidden")},
         {QStringLiteral("/d/.hidden")},
         {QStringLiteral("/d/.hidden.temp")}},
        {"nothing printed yet", audio, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison includes the order: names from the step files first, then those of the
        // parts, then the converted captions.
        EXPECT_EQ(stepOutputs(c.job, c.steps, c.parts, c.downloaded), c.expected);
    }
}
