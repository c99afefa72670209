#include "engine/ytdlp/Captions.h"

#include <QStringEncoder>

#include "DownloadTestPrinters.h"

#include <gtest/gtest.h>

using YTDLPService::decodeCaptionFile;
using YTDLPService::plainTranscript;

TEST(PlainTranscriptTest, Table)
{
    const struct {
        const char* srt;
        const char* text;
    } cases[] = {
        // Two text lines with tags join into one line.
        {"1\n00:00:01,000 --> 00:00:02,000\n<i>Hello</i>\n<b>world</b>\n", "Hello world"},
        // Consecutive repeats are dropped; a repeat after another line is kept.
        {"1\n0 --> 1\nA\n\n2\n1 --> 2\nA\n\n3\n2 --> 3\nB\n\n4\n3 --> 4\nA\n", "A\nB\nA"},
        // A block without a timing line never reaches the output; a cue number alone neither.
        {"7\n\n1\n0 --> 1\nText\n\nstray words\n", "Text"},
        // Entities are decoded one after the other: "&amp;lt;" ends as "<".
        {"1\n0 --> 1\nTom &amp; Jerry &amp;lt;3 &quot;hi&quot; it&#39;s &gt;\n", "Tom & Jerry <3 \"hi\" it's >"},
        // CRLF and bare CR line ends read like LF.
        {"1\r\n0 --> 1\r\nOne\r\n\r\n2\r\n1 --> 2\r\nTwo\r\n", "One\nTwo"},
        {"1\r0 --> 1\rOne\r\r2\r1 --> 2\rTwo\r", "One\nTwo"},
        // Tag-only cues and blank runs.
        {"1\n0 --> 1\n<font color=\"red\"> </font>\t\n\n2\n1 --> 2\n  many \t  blanks  \n", "many blanks"},
        // Lines before the timing line (cue number, stray text) are dropped with it.
        {"note\n3\n0 --> 1\nKept\n", "Kept"},
        {"", ""},
        // Unicode passes through.
        {"1\n0 --> 1\n\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9t\xc3\xa9\n", "\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainTranscript(QString::fromUtf8(c.srt)), QString::fromUtf8(c.text)) << c.srt;
}

// Automatic captions roll: every cue shows the previous cue's last line above its new one, with a short
// cue holding only the settled line in between. Each line must come out once, in order.
TEST(PlainTranscriptTest, RollingCaptionsReadEachLineOnce)
{
    const char* rolling = "1\n00:00:00,000 --> 00:00:01,990\nso today we are\n\n"
                          "2\n00:00:01,990 --> 00:00:02,000\nso today we are\n \n\n"
                          "3\n00:00:02,000 --> 00:00:03,990\nso today we are\n<c>going</c> to <c>talk</c>\n\n"
                          "4\n00:00:03,990 --> 00:00:04,000\ngoing to talk\n\n"
                          "5\n00:00:04,000 --> 00:00:05,990\ngoing to talk\nabout captions\n\n"
                          "6\n00:00:05,990 --> 00:00:06,000\nabout captions\n\n"
                          "7\n00:00:06,000 --> 00:00:07,000\nabout captions\nso today we are\n";
    EXPECT_EQ(plainTranscript(QString::fromUtf8(rolling)),
              QStringLiteral("so today we are\ngoing to talk\nabout captions\nso today we are"));

    // Manual captions (two-line cues that repeat nothing) read as before: one line per cue.
    const char* manual = "1\n0 --> 1\nHello there,\nmy friend.\n\n"
                         "2\n1 --> 2\nHow are you?\nFine.\n\n"
                         "3\n2 --> 3\nGood.\n";
    EXPECT_EQ(plainTranscript(QString::fromUtf8(manual)),
              QStringLiteral("Hello there, my friend.\nHow are you? Fine.\nGood."));
}

TEST(PlainTranscriptTest, CaptionFileEncodings)
{
    const QString srt = QStringLiteral("1\n0 --> 1\nCaf\u00e9\n");
    EXPECT_EQ(decodeCaptionFile(srt.toUtf8()), srt);

    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray le = utf16.encode(srt);
    ASSERT_TRUE(le.startsWith("\xff\xfe"));
    EXPECT_EQ(decodeCaptionFile(le), srt);
    QStringEncoder utf16be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    EXPECT_EQ(decodeCaptionFile(utf16be.encode(srt)), srt);

    // Neither UTF-8 nor valid UTF-16 (odd length, a lone surrogate).
    EXPECT_FALSE(decodeCaptionFile(QByteArray("\xff\xfe\x41", 3)));
    EXPECT_FALSE(decodeCaptionFile(QByteArray("\xff\xfe\x00\xd8\x41\x00", 6)));
}
