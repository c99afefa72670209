/*
 * Derives fonts from a copy of the application's font, and translucent whites with alpha from 0 to
 * 1.
 */
#include "views/quickdownload/CardPieces.h"

#include <QApplication>

namespace quickcard {

QFont cardFont(int pixelSize, QFont::Weight weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    return f;
}

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}

} // namespace quickcard
