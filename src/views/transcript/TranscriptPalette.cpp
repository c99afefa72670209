/*
 * Mixes a fixed red at the caller's opacity and takes the border colour from the theme.
 */
#include "views/transcript/TranscriptPalette.h"

#include "ui/Theme.h"

namespace TranscriptPalette {

QColor red(qreal opacity)
{
    return QColor::fromRgbF(0.86f, 0.20f, 0.19f, float(opacity));
}

QColor border()
{
    return Theme::shared().primary(0.09);
}

} // namespace TranscriptPalette
