/*
 * Turns a video frame into a QImage only when its pixel format is listed and, for a frame in plain
 * memory, when its planes are large enough for its picture. layoutOf is the one table behind this:
 * canConvert asks it whether a format is accepted, and planesHoldPicture measures mapped planes
 * against it. toImage sends planar 4:2:2 through repackedAs420 and hands other accepted frames to
 * Qt unchanged. Failures come back as a null image or an invalid frame, so callers have to test
 * the result.
 */
#include "editor/player/VideoFrameImage.h"

#include <algorithm>
#include <cstring>

namespace VideoFrameImage {

namespace {

using Format = QVideoFrameFormat;

// How one plane of a format lies in memory: a sample of bytesPerSample bytes for every columns × rows
// pixels of the picture (rounded up at the right and bottom edges).
struct Plane {
    int columns = 1;
    int rows = 1;
    int bytesPerSample = 1;
};

struct Layout {
    int planes = 0; // 0: not converted
    Plane plane[3];
};

// A format missing from the switch gets zero planes, which both canConvert and toImage read as a
// refusal. A format added here is therefore accepted at once, and its plane sizes must be right
// because the size check relies on them.
Layout layoutOf(Format::PixelFormat format)
{
    switch (format) {
    case Format::Format_ARGB8888:
    case Format::Format_ARGB8888_Premultiplied:
    case Format::Format_XRGB8888:
    case Format::Format_BGRA8888:
    case Format::Format_BGRA8888_Premultiplied:
    case Format::Format_BGRX8888:
    case Format::Format_ABGR8888:
    case Format::Format_XBGR8888:
    case Format::Format_RGBA8888:
    case Format::Format_RGBX8888:
    case Format::Format_AYUV:
    case Format::Format_AYUV_Premultiplied:
        return {1, {{1, 1, 4}}};
    case Format::Format_UYVY:
    case Format::Format_YUYV:
        // Two neighbouring pixels share one 4-byte group, so a row 5 pixels wide needs 3 groups,
        // 12 bytes.
        return {1, {{2, 1, 4}}};
    case Format::Format_Y8:
        return {1, {{1, 1, 1}}};
    case Format::Format_Y16:
        return {1, {{1, 1, 2}}};
    case Format::Format_YUV420P:
    case Format::Format_YV12:
        return {3, {{1, 1, 1}, {2, 2, 1}, {2, 2, 1}}};
    case Format::Format_NV12:
    case Format::Format_NV21:
        // The second plane holds both chroma values side by side, hence 2 bytes for each block of
        // 2 × 2 pixels.
        return {2, {{1, 1, 1}, {2, 2, 2}}};
    case Format::Format_P010:
    case Format::Format_P016:
        return {2, {{1, 1, 2}, {2, 2, 4}}};
    // Repacked before conversion.
    case Format::Format_YUV422P:
        return {3, {{1, 1, 1}, {2, 1, 1}, {2, 1, 1}}};
    default:
        return {};
    }
}

int divideUp(int value, int by)
{
    // For 5 pixels in groups of 2 this gives (5 + 2 - 1) / 2 = 3, so the odd last pixel still has
    // its sample.
    return (value + by - 1) / by;
}

// Whether the mapped frame's planes hold a picture of its size in its format.
bool planesHoldPicture(const QVideoFrame& mapped, const Layout& layout)
{
    const QSize size = mapped.size();
    // An empty size is refused first, so the row count below is at least 1.
    if (size.isEmpty() || mapped.planeCount() != layout.planes)
        return false;
    for (int i = 0; i < layout.planes; ++i) {
        const Plane& plane = layout.plane[i];
        const qsizetype rowBytes = qsizetype(divideUp(size.width(), plane.columns)) * plane.bytesPerSample;
        const qsizetype rows = divideUp(size.height(), plane.rows);
        const qsizetype stride = mapped.bytesPerLine(i);
        // The last row may end without padding, so it counts with rowBytes instead of the full
        // stride. The chroma plane of a 5 × 5 NV12 picture has 3 rows of 6 bytes; with a stride of
        // 8 it needs 8 * 2 + 6 = 22 bytes.
        if (!mapped.bits(i) || stride < rowBytes || mapped.mappedBytes(i) < stride * (rows - 1) + rowBytes)
            return false;
    }
    return true;
}

// The frame's planar 4:2:2 picture as a new 4:2:0 frame: the same luma, each chroma sample the mean of two
// rows. Invalid when the frame's planes do not hold its picture.
QVideoFrame repackedAs420(const QVideoFrame& frame)
{
    QVideoFrame source(frame);
    if (!source.map(QVideoFrame::ReadOnly))
        return {};
    QVideoFrame packed;
    const QSize size = source.size();
    if (planesHoldPicture(source, layoutOf(Format::Format_YUV422P))) {
        const QVideoFrameFormat from = source.surfaceFormat();
        QVideoFrameFormat to(size, Format::Format_YUV420P);
        // The colour description goes along with the samples, as the later conversion to RGB
        // depends on it.
        to.setColorSpace(from.colorSpace());
        to.setColorTransfer(from.colorTransfer());
        to.setColorRange(from.colorRange());
        packed = QVideoFrame(to);
        if (packed.map(QVideoFrame::WriteOnly)) {
            // The new frame's planes are measured too before anything is written into them.
            if (planesHoldPicture(packed, layoutOf(Format::Format_YUV420P))) {
                const int width = size.width();
                const int height = size.height();
                for (int row = 0; row < height; ++row)
                    std::memcpy(packed.bits(0) + qsizetype(row) * packed.bytesPerLine(0),
                                source.bits(0) + qsizetype(row) * source.bytesPerLine(0), size_t(width));
                const int chromaWidth = divideUp(width, 2);
                for (int plane = 1; plane <= 2; ++plane) {
                    // Output row r averages source rows 2r and 2r + 1. With a height of 5, output
                    // row 2 starts from source row 4, which has no partner and is averaged with
                    // itself, leaving its values unchanged.
                    for (int row = 0; row < divideUp(height, 2); ++row) {
                        const uchar* upper = source.bits(plane) + qsizetype(2 * row) * source.bytesPerLine(plane);
                        const uchar* lower =
                            2 * row + 1 < height ? upper + source.bytesPerLine(plane) : upper; // the last odd row
                        uchar* out = packed.bits(plane) + qsizetype(row) * packed.bytesPerLine(plane);
                        // Adding 1 rounds halves up: 100 and 101 give 101. The sum is computed as
                        // int, so it does not overflow a byte.
                        for (int x = 0; x < chromaWidth; ++x)
                            out[x] = uchar((upper[x] + lower[x] + 1) / 2);
                    }
                }
                packed.unmap();
                packed.setRotationAngle(frame.rotationAngle());
                packed.setMirrored(frame.mirrored());
            } else {
                packed.unmap();
                packed = QVideoFrame();
            }
        } else {
            packed = QVideoFrame();
        }
    }
    source.unmap();
    return packed;
}

} // namespace

bool canConvert(QVideoFrameFormat::PixelFormat format)
{
    return layoutOf(format).planes > 0;
}

QImage toImage(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return {};
    const Format::PixelFormat format = frame.pixelFormat();
    const Layout layout = layoutOf(format);
    if (layout.planes == 0)
        return {};
    if (format == Format::Format_YUV422P) {
        const QVideoFrame packed = repackedAs420(frame);
        return packed.isValid() ? packed.toImage() : QImage();
    }
    // A frame in memory is converted only when its planes hold its whole picture.
    if (frame.handleType() == QVideoFrame::NoHandle) {
        // Mapping needs a non-const frame, so a copy of the handle is mapped, just for the
        // measurement.
        QVideoFrame mapped(frame);
        if (!mapped.map(QVideoFrame::ReadOnly))
            return {};
        const bool whole = planesHoldPicture(mapped, layout);
        mapped.unmap();
        if (!whole)
            return {};
    }
    return frame.toImage();
}

} // namespace VideoFrameImage
