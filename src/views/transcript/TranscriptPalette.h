#pragma once

#include <QColor>

// The transcript views' colours.
namespace TranscriptPalette {

QColor red(qreal opacity = 1.0); // sRGB 0.86, 0.20, 0.19
inline QColor softRed()
{
    return red(0.09);
}
QColor border(); // the primary text colour at 9 %

} // namespace TranscriptPalette
