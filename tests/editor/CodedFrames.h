#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

#include <cmath>
#include <limits>

// Reads the pictures of codedClip (EditorTestMedia.h): which of a list of colours fills the top and the frame
// number the boxes at the bottom tell.
namespace editortest {

struct CodedFrame {
    int colour = -1; // index in the list given; -1 when the picture is none of them
    int frame = -1;
    bool operator==(const CodedFrame&) const = default;
};

inline CodedFrame readCodedFrame(const QImage& image, const QStringList& colours)
{
    CodedFrame read;
    if (image.isNull())
        return read;
    const int w = image.width();
    const int h = image.height();
    const QColor top = image.pixelColor(w / 2, h / 3);
    double nearest = std::numeric_limits<double>::infinity();
    for (int i = 0; i < colours.size(); ++i) {
        const QColor want = QColor::fromString(colours[i]);
        const double distance =
            std::hypot(top.red() - want.red(), top.green() - want.green(), top.blue() - want.blue());
        if (distance < nearest && distance < 90) {
            nearest = distance;
            read.colour = i;
        }
    }
    const int band = h / 3;
    int frame = 0;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = (2 * bit + 1) * w / 20;
        const int y = h - band / 2;
        if (image.pixelColor(x, y).lightness() > 128)
            frame |= 1 << bit;
    }
    read.frame = frame;
    return read;
}

} // namespace editortest
