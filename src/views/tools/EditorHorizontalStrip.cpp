/*
 * Turns wheel movement on either axis into sideways scrolling; the scroll bar is hidden but still
 * holds the position and the range.
 */
#include "views/tools/EditorHorizontalStrip.h"

#include <QScrollBar>
#include <QWheelEvent>

EditorHorizontalStrip::EditorHorizontalStrip(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
}

void EditorHorizontalStrip::wheelEvent(QWheelEvent* event)
{
    // The row only scrolls sideways: a wheel that turns up or down moves it too.
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    // When the whole row fits, the event is ignored so that Qt offers it to the parent, and an
    // enclosing page can still scroll.
    if (steps == 0 || bar->maximum() == 0) {
        event->ignore();
        return;
    }
    // A usual wheel notch of 120 moves three single steps; a positive delta moves towards the
    // row's start.
    bar->setValue(bar->value() - steps * bar->singleStep() / 40);
    event->accept();
}
