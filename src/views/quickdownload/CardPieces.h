#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace quickcard {

// A font of the card: the application's family at a pixel size and weight.
QFont cardFont(int pixelSize, QFont::Weight weight = QFont::Normal);
// White at an opacity.
QColor white(qreal alpha);

} // namespace quickcard
