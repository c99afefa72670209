// The editor's pure pieces: reading ffprobe's report, the sequence's clip places, the preview command and
// the bounded error tail; and frame grabs fitted into a frame.
#include "EditorTestMedia.h"
#include "SmallDisk.h"
#include "ToolRunner.h"
#include "editor/EditorMediaService.h"
#include "editor/SequenceLayout.h"
#include "engine/common/AnalysisControl.h"
#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace EditorMediaService;

TEST(PlaybackFactsTest, ReadsSizeRotationRateAndLengths)
{
    struct Case {
        const char* name;
        const char* json;
        QSize display;
        int rotation;
        std::optional<double> rate;
        std::optional<double> videoLength;
        bool audio;
    };
    // The plain case takes the video stream's own 4.004 s over the container's 5.2 s. A matrix
    // rotation of -90 is reported as 90 and swaps 1920 × 1080 to 1080 × 1920, while a half turn
    // keeps the sides. An average rate of 0/0 gives way to r_frame_rate, 24/1, and a duration of
    // N/A yields no length. Attached cover art gives no picture, so that file counts as sound
    // only, 3 s long.
    const Case cases[] = {
        {"plain",
         R"({"streams":[{"codec_type":"video","width":1920,"height":1080,"avg_frame_rate":"30000/1001",
             "duration":"4.004"},{"codec_type":"audio","duration":"5.2"}],"format":{"duration":"5.200"}})",
         QSize(1920, 1080), 0, 30000.0 / 1001.0, 4.004, true},
        {"display matrix turned a quarter", R"({"streams":[{"codec_type":"video","width":1920,"height":1080,
             "avg_frame_rate":"25/1","side_data_list":[{"rotation":-90}]}],"format":{"duration":"2"}})",
         QSize(1080, 1920), 90, 25.0, 2.0, false},
        {"old rotate tag, half turn", R"({"streams":[{"codec_type":"video","width":640,"height":360,
             "avg_frame_rate":"0/0","r_frame_rate":"24/1","tags":{"rotate":"180"}}],"format":{"duration":"N/A"}})",
         QSize(640, 360), 180, 24.0, std::nullopt, false},
        {"cover art is not video", R"({"streams":[{"codec_type":"audio"},{"codec_type":"video","width":600,
             "height":600,"disposition":{"attached_pic":1}}],"format":{"duration":"3.0"}})",
         QSize(), 0, std::nullopt, 3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionMediaInfo facts = ConversionMediaInfo::fromProbeReport(c.json);
        EXPECT_EQ(facts.displaySize(), c.display);
        EXPECT_EQ(facts.rotation, c.rotation);
        EXPECT_EQ(facts.hasPicture, !c.display.isEmpty());
        EXPECT_EQ(facts.hasAudio, c.audio);
        ASSERT_EQ(facts.frameRate.has_value(), c.rate.has_value());
        if (c.rate) {
            EXPECT_NEAR(*facts.frameRate, *c.rate, 1e-9);
        }
        ASSERT_EQ(facts.videoLength().has_value(), c.videoLength.has_value());
        if (c.videoLength) {
            EXPECT_DOUBLE_EQ(*facts.videoLength(), *c.videoLength);
        }
    }
    EXPECT_THROW(ConversionMediaInfo::fromProbeReport("not json"), std::runtime_error);
    EXPECT_THROW(ConversionMediaInfo::fromProbeReport(R"({"streams":[]})"), DownloadError);
}

TEST(PlaybackFactsTest, RealProbeOfARotatedFile)
{
    const ConversionMediaInfo facts = editortest::probe(editortest::rotatedClip());
    // The stored size stays unturned; displaySize() is what swaps the sides.
    EXPECT_EQ(facts.pictureWidth, 160);
    EXPECT_EQ(facts.pictureHeight, 90);
    EXPECT_EQ(facts.displaySize(), QSize(90, 160));
    EXPECT_NEAR(facts.frameRate.value_or(0), 25.0, 1e-9);
}

TEST(SequenceLayoutTest, MapsSequenceTimeToTheClipAndItsTime)
{
    SequenceLayout layout;
    // An empty layout has no clip to clamp to, so the part is -1.
    EXPECT_EQ(layout.locate(3).part, -1);
    layout.append(QStringLiteral("a.mp4"), QStringLiteral("a.mp4"), 4, 25);
    layout.append(QStringLiteral("b.mkv"), QStringLiteral("/previews/b.mp4"), 6, 30);
    layout.append(QStringLiteral("c.mp4"), QStringLiteral("c.mp4"), 2.5, 24);
    // Each start is the sum of the lengths before it: 0, 4, then 4 + 6 = 10; the last 2.5 s bring
    // the total to 12.5.
    EXPECT_EQ(layout.starts(), (QList<double>{0, 4, 10}));
    EXPECT_DOUBLE_EQ(layout.duration(), 12.5);
    EXPECT_EQ(layout.parts[1].playback, QStringLiteral("/previews/b.mp4"));

    struct Case {
        double at;
        int part;
        double clipTime;
    };
    // A join belongs to the clip that starts there; times outside the sequence are clamped to it.
    const Case cases[] = {{0, 0, 0},      {3.99, 0, 3.99}, {4, 1, 0},  {7.25, 1, 3.25},     {10, 2, 0},
                          {12.5, 2, 2.5}, {40, 2, 2.5},    {-1, 0, 0}, {std::nan(""), 0, 0}};
    // For example, 7.25 lies in the clip that starts at 4, so its clip time is 3.25, and 40 is
    // clamped to 12.5, which is 2.5 s into the clip that starts at 10. NaN is neither below nor
    // above any bound, yet it has to land at the start rather than on no clip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const SequenceLayout::Position position = layout.locate(c.at);
        EXPECT_EQ(position.part, c.part);
        EXPECT_NEAR(position.clipTime, c.clipTime, 1e-9);
    }
}

TEST(FrameGrabTest, FitsThePictureIntoTheFrameOverBlackAtTheStripSize)
{
    // A portrait clip in the 1280 × 720 sequence frame: the frame scaled to the strip's 180 × 110 is
    // 180 × 101, and the picture (57 × 101) sits in its middle with black bars left and right; taken
    // exactly, and in a quick pass.
    AnalysisControl control;
    const QString ffmpeg = vantle::test::findTool(QStringLiteral("ffmpeg"));
    const FrameGrab grab{editortest::rotatedClip(), 0.5, QSize(1280, 720)};
    for (const QByteArray& png : {grabFrame(ffmpeg, grab, QSize(180, 110), control),
                                  grabFrames(ffmpeg, {grab}, QSize(180, 110), 0.2, control).value(0)}) {
        const QImage image = QImage::fromData(png, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(180, 101));
        // The highest channel value in one column: a low result proves the whole column dark,
        // while a high one needs just a single bright pixel.
        auto brightest = [&](int x) {
            int most = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QRgb pixel = image.pixel(x, y);
                most = std::max({most, qRed(pixel), qGreen(pixel), qBlue(pixel)});
            }
            return most;
        };
        // A picture 57 pixels wide centred in 180 leaves about 61 columns on each side, so 58 and
        // 122 lie just outside it and 70 and 110 well within.
        for (int x : {0, 30, 58, 122, 150, 179}) {
            SCOPED_TRACE(x);
            EXPECT_LE(brightest(x), 8); // bar
        }
        for (int x : {70, 90, 110})
            EXPECT_GT(brightest(x), 60) << x; // picture
    }
}

TEST(PreviewCommandTest, IsTheSmallFastEncodeWithOptionalSound)
{
    const QStringList args = previewArguments(QStringLiteral("/media/in file.mkv"), QStringLiteral("/tmp/p/o.mp4"));
    // The fixed count makes an option added to or dropped from the command fail here, even where
    // no line below looks at it.
    EXPECT_EQ(args.size(), 25);
    EXPECT_EQ(args.mid(0, 5), (QStringList{"-y", "-nostdin", "-v", "error", "-i"}));
    EXPECT_EQ(args[5], "/media/in file.mkv");
    // The question mark makes the sound optional; without it ffmpeg refuses a file that has no
    // audio stream.
    EXPECT_EQ(args.mid(6, 4), (QStringList{"-map", "0:v:0", "-map", "0:a:0?"}));
    // Fits the picture inside 960 × 540 with its proportions kept, 1440 × 1080 becoming 720 × 540.
    // Both sides stay even, as encoding with halved colour planes needs, and the pixels are made
    // square.
    EXPECT_EQ(args[11], "scale=960:540:force_original_aspect_ratio=decrease:force_divisible_by=2,setsar=1");
    EXPECT_EQ(args.last(), "/tmp/p/o.mp4");
}

// A preview that does not fit the disk fails in plain words naming the folder, whatever ffmpeg's exit code (it
// exits 0 after it could not write the MP4's trailer), so a cut-short preview is never played as the file.
TEST(PreviewCommandTest, APreviewThatDoesNotFitTheDiskFailsInPlainWords)
{
    VANTLE_REQUIRE_SMALL_DISK();
    vantle::test::SmallDisk disk(4 * 1024 * 1024);
    ASSERT_TRUE(disk.isMounted());
    const QString source = editortest::slowClip();
    const QString ffmpeg = vantle::test::findTool(QStringLiteral("ffmpeg"));
    // With nothing free no data can be stored at all; the larger amounts let ffmpeg get further
    // before the space runs out.
    for (qint64 bytesLeft : {qint64(0), qint64(32 * 1024), qint64(96 * 1024)}) {
        SCOPED_TRACE(bytesLeft);
        ASSERT_TRUE(disk.leaveFree(bytesLeft));
        AnalysisControl control;
        const QString output = disk.path() + QStringLiteral("/preview.mp4");
        try {
            encodePreview(ffmpeg, source, output, control);
            ADD_FAILURE() << "a preview that did not fit was made";
        } catch (const DownloadError& error) {
            const QString message = error.errorDescription();
            EXPECT_TRUE(message.contains(QLatin1String("The disk is full"))) << message.toStdString();
            EXPECT_TRUE(message.contains(disk.path())) << message.toStdString();
        }
        // A leftover output or filler would take space from the next round and change how much is
        // free.
        QFile::remove(output);
        disk.removeFiller();
    }
}

TEST(ErrorTailTest, KeepsOnlyTheLastBytes)
{
    QByteArray tail;
    for (int i = 0; i < 200; ++i)
        appendBounded(tail, QByteArray("line ") + QByteArray::number(i) + '\n');
    // The 200 lines come to 70 + 720 + 900 = 1690 bytes, so the size can match only while the
    // limit is no larger than that.
    EXPECT_EQ(tail.size(), kErrorTailBytes);
    EXPECT_TRUE(tail.endsWith("line 199\n"));
    EXPECT_EQ(errorTail(QByteArray("short")), "short");
    // A character cut at the front is replaced, not kept as a broken byte.
    const QByteArray accented = QByteArray("\xc3\xa9") + QByteArray(kErrorTailBytes - 1, 'a');
    // The input is one byte over the limit, so the cut falls between the two bytes of the é. The
    // byte left over is no valid UTF-8 by itself and becomes U+FFFD, followed by the untouched
    // letters.
    EXPECT_EQ(errorTail(accented), QString(QChar(0xFFFD)) + QString(kErrorTailBytes - 1, QLatin1Char('a')));
}
