#pragma once

#include "ui/Theme.h"

#include <QPainterPath>
#include <QRectF>

class QLabel;
class QWidget;

// The drawing the player area's layers and cards share: all are dark in both schemes.
namespace editorcards {

constexpr qreal kAreaRadius = 14;
// The area's rounded outline, the clip of every layer that fills it.
QPainterPath areaPath(const QRectF& rect);
// A black card of the area's radius over the whole widget.
void paintCard(QWidget* widget, qreal opacity);
// A centred plain-text label in white.
QLabel* whiteLabel(TextStyle style, QWidget* parent);
// A button labelled in white.
void whiteButtonText(QWidget* button);

} // namespace editorcards
