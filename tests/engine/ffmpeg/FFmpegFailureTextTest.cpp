// The line shown for a failed ffmpeg run, from message lines the real ffmpeg 5.1 wrote ("-loglevel error";
// the video tools keep only lines without "=", so a filter's "args 'filename=…'" line never reaches them).
#include "engine/ffmpeg/FFmpegFailureText.h"

#include <gtest/gtest.h>

namespace {

// Given to meaningfulLine as the last resort. The rows expect it back for an empty list and for a
// list of blank lines, while a lone "Conversion failed!" is still preferred to it.
const QString kFallback = QStringLiteral("FFmpeg could not process this file.");

// Each row hands message lines and input paths to meaningfulLine and compares the single line that
// comes back. Together the rows fix an order of preference: a line naming a file or input that
// failed, then a wrapper that ends in a cause, then the last specific line, then a generic closing
// line, then the fallback.
TEST(FFmpegFailureTextTest, PrefersTheLineThatNamesWhatCouldNotBeRead)
{
    struct Case {
        const char* name;
        QStringList lines;
        QStringList inputs;
        QString expected;
    };
    // Shared by the rows in which the input path plays no special part or appears in the messages
    // as it stands. The rows about a path with a space and about an empty path bring their own
    // list.
    const QStringList clip{QStringLiteral("/m/clip.mp4")};
    // The expected text has lost its "[name @ 0x…]" prefix, so the first row yields "Unable to
    // open …" alone. When several lines are specific and none names a cause, the last wins, as in
    // the stream map row. The empty path row guards the search for inputs: every string contains
    // the empty string, so a plain search would pick "first" instead of "second".
    const Case cases[] = {
        {"subtitle file the burn-in filter cannot read",
         {"[Parsed_subtitles_0 @ 0x55f2cf0da0c0] Unable to open /tmp/VantleTools-A/captions.srt",
          "Error reinitializing filters!",
          "Failed to inject frame into filter network: Invalid data found when processing input",
          "Error while processing the decoded data for stream #0:0"},
         clip,
         "Unable to open /tmp/VantleTools-A/captions.srt"},
        {"subtitle file gone",
         {"[Parsed_subtitles_0 @ 0x556f67a5a000] Unable to open /tmp/VantleTools-A/captions.srt",
          "Error reinitializing filters!", "Failed to inject frame into filter network: No such file or directory",
          "Error while processing the decoded data for stream #0:0"},
         clip,
         "Unable to open /tmp/VantleTools-A/captions.srt"},
        {"input that is not media",
         {"[mov,mp4,m4a,3gp,3g2,mj2 @ 0x556a703b88c0] moov atom not found",
          "/m/clip.mp4: Invalid data found when processing input"},
         clip,
         "/m/clip.mp4: Invalid data found when processing input"},
        {"input missing", {"/m/clip.mp4: No such file or directory"}, clip, "/m/clip.mp4: No such file or directory"},
        {"only a wrapper names the cause",
         {"Error reinitializing filters!", "Failed to inject frame into filter network: No such file or directory",
          "Error while processing the decoded data for stream #0:0"},
         clip,
         "Failed to inject frame into filter network: No such file or directory"},
        // Made up to show the rule: a line naming an input beats a later line that names nothing.
        {"a line naming an input",
         {"/m/clip one.mp4: Permission denied", "Error while processing the decoded data for stream #0:0"},
         {"/m/clip one.mp4"},
         "/m/clip one.mp4: Permission denied"},
        {"an empty input path names nothing", {"first", "second"}, {QString()}, "second"},
        // Nothing names a cause: the last specific line, generic closing lines skipped.
        {"bit rate refused",
         {"[mpeg4 @ 0x5590ab11b180] requested bitrate is too low",
          "Nothing was written into output file 0 (/tmp/x.avi), because at least one of its streams received no "
          "packets."},
         clip,
         "requested bitrate is too low"},
        {"stream map without a match",
         {"Stream map '0:a:0' matches no streams.", "To ignore this, add a trailing '?' to the map."},
         clip,
         "To ignore this, add a trailing '?' to the map."},
        {"unknown encoder",
         {"Unknown encoder 'nosuchcodec'", "Conversion failed!"},
         clip,
         "Unknown encoder 'nosuchcodec'"},
        {"only a closing line", {"Conversion failed!"}, clip, "Conversion failed!"},
        {"nothing said", {}, clip, kFallback},
        {"blank lines only", {"", "   "}, clip, kFallback},
    };
    for (const Case& c : cases) {
        // Adds the row's name to a failure message, since all rows share one EXPECT_EQ.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FFmpegFailureText::meaningfulLine(c.lines, c.inputs, kFallback), c.expected);
    }
}

} // namespace
