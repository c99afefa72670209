// Frames turned into pictures past Qt 6.4's faulty conversion: planar 4:2:2 is repacked, a format not known to
// convert correctly and a frame whose planes are too small for its picture are refused.
#include "editor/player/VideoFrameImage.h"

#include <QColor>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Format = QVideoFrameFormat;

// A frame of one colour, Y Cb Cr, in a planar format of Qt's own memory.
QVideoFrame planarFrame(Format::PixelFormat format, QSize size, int y, int cb, int cr)
{
    QVideoFrameFormat surface(size, format);
    surface.setColorSpace(Format::ColorSpace_BT601);
    surface.setColorRange(Format::ColorRange_Video);
    QVideoFrame frame(surface);
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int values[3] = {y, cb, cr};
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        std::memset(frame.bits(plane), values[plane], size_t(frame.mappedBytes(plane)));
    frame.unmap();
    return frame;
}

TEST(VideoFrameImageTest, FourTwoZeroConvertsWithItsColourAndTurn)
{
    // BT.601 limited range: Y 81, Cb 90, Cr 240 is pure red.
    QVideoFrame frame = planarFrame(Format::Format_YUV420P, {64, 48}, 81, 90, 240);
    ASSERT_TRUE(frame.isValid());
    frame.setRotationAngle(QVideoFrame::Rotation90);
    const QImage image = VideoFrameImage::toImage(frame);
    ASSERT_EQ(image.size(), QSize(48, 64));
    const QColor colour = image.pixelColor(24, 32);
    EXPECT_GE(colour.red(), 240);
    EXPECT_LE(colour.green(), 15);
    EXPECT_LE(colour.blue(), 15);
}

TEST(VideoFrameImageTest, RefusesFramesItCannotConvertSafely)
{
    // Qt lays out its own planar 4:2:2 frames with chroma planes too small for the picture: a frame whose
    // planes do not hold its picture is never read.
    const QVideoFrame subsampled = planarFrame(Format::Format_YUV422P, {64, 48}, 81, 90, 240);
    ASSERT_TRUE(subsampled.isValid());
    EXPECT_TRUE(VideoFrameImage::toImage(subsampled).isNull());
    EXPECT_TRUE(VideoFrameImage::canConvert(Format::Format_YUV422P));

    // Formats it has not been seen to convert correctly.
    for (Format::PixelFormat format : {Format::Format_IMC1, Format::Format_IMC3, Format::Format_Jpeg,
                                       Format::Format_SamplerExternalOES, Format::Format_Invalid}) {
        EXPECT_FALSE(VideoFrameImage::canConvert(format)) << Format::pixelFormatToString(format).toStdString();
    }
    EXPECT_TRUE(VideoFrameImage::toImage(QVideoFrame()).isNull());
    EXPECT_TRUE(VideoFrameImage::toImage(QVideoFrame(Format({16, 16}, Format::Format_IMC1))).isNull());
}

} // namespace
