#pragma once

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

// The player's frames as pictures, past Qt 6.4's faulty conversion. Qt 6.4 takes the chroma planes of planar 4:2:2
// (QVideoFrameFormat::Format_YUV422P, which the GStreamer backend delivers for every 4:1:0, 4:1:1 and 4:2:2
// video of 8 to 12 bits) for a quarter of the picture's width: it turns such a frame into a striped picture
// and writes past its buffers. Such frames are repacked into 4:2:0 first (the chroma halved vertically),
// which it converts correctly. Formats not known to convert correctly are refused.
namespace VideoFrameImage {

// Whether toImage turns frames of this pixel format into pictures.
bool canConvert(QVideoFrameFormat::PixelFormat format);

// The frame as shown: upright and mirrored as the frame says (Qt applies its rotation angle and
// mirroring while converting). Null for an invalid frame, a format canConvert refuses, or a frame whose
// planes are too small for its size.
QImage toImage(const QVideoFrame& frame);

} // namespace VideoFrameImage
