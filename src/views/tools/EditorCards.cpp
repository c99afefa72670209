/*
 * Supplies the shared rounded shape, the translucent black card and the white text colours, set
 * through each widget's palette.
 */
#include "views/tools/EditorCards.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace editorcards {

QPainterPath areaPath(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, kAreaRadius, kAreaRadius);
    return path;
}

void paintCard(QWidget* widget, qreal opacity)
{
    // Opens its own painter on the widget, so call it from that widget's paintEvent while no other
    // painter is active there.
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * opacity)));
    painter.drawRoundedRect(QRectF(widget->rect()), kAreaRadius, kAreaRadius);
}

QLabel* whiteLabel(TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Keeps Qt from reading markup in a text, such as a message holding angle brackets, as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void whiteButtonText(QWidget* button)
{
    QPalette palette = button->palette();
    // Buttons take their label colour from ButtonText, not from the WindowText role that labels
    // use.
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
}

} // namespace editorcards
