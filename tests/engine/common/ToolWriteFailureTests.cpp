/*
 * Checks that the text printed by ffmpeg and yt-dlp is searched for failures to write the result,
 * and that the cause is returned as an errno value.
 */
#include "engine/common/ToolWriteFailure.h"

#include <gtest/gtest.h>

#include <cerrno>

TEST(ToolWriteFailureTest, FindsTheWriteFailuresOfFfmpegAndYtDlp)
{
    struct Case {
        const char* output;
        // The errno of the cause, or 0 when the output names no write failure. Zero does not mean
        // that the tool succeeded: invalid input data and a denied permission also give 0.
        int expected;
    };
    const Case cases[] = {
        // ffmpeg 5.1 on a full disk, exiting 0.
        {"size=     384kB time=00:00:24.60 bitrate= 128.0kbits/s speed=98x\n"
         "[mp3 @ 0x55] Error writing trailer of /m/out.mp3: No space left on device\n"
         "Error closing file /m/out.mp3: No space left on device\n",
         ENOSPC},
        {"av_interleaved_write_frame(): Read-only file system\n", EROFS},
        {"Error writing trailer of /m/out.mp4: Disk quota exceeded\n", EDQUOT},
        {"Error writing trailer of /m/out.mp4: Input/output error\n", EIO},
        // yt-dlp.
        {"ERROR: unable to write data: [Errno 28] No space left on device\n", ENOSPC},
        {"ERROR: unable to open for writing: [Errno 30] Read-only file system: '/x/a.part'\n", EROFS},
        // The first named cause counts.
        {"a: Read-only file system\nb: No space left on device\n", EROFS},
        // Not a write failure.
        {"", 0},
        {"[download] 100% of 1.00MiB in 00:00\n", 0},
        {"/in.mp4: Invalid data found when processing input\n", 0},
        {"/in.mp4: Permission denied\n", 0},
    };
    // The output is added to the failure message because several rows share the same expected
    // value.
    for (const Case& c : cases)
        EXPECT_EQ(ToolWriteFailure::inOutput(QString::fromUtf8(c.output)), c.expected) << c.output;
}
