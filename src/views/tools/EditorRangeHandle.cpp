#include "views/tools/EditorRangeHandle.h"

#include "ui/Theme.h"
#include "views/tools/EditorTimelineStrip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

EditorRangeHandle::EditorRangeHandle(bool isStart, EditorTimelineStrip* strip)
    : QWidget(strip), m_isStart(isStart), m_strip(strip)
{
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(isStart ? tr("In point") : tr("Out point"));
}

void EditorRangeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A hairline of the shadow keeps the white handle visible on a light window.
    painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.2)), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.7)));
    painter.drawRoundedRect(QRectF((width() - 2) / 2.0, (height() - 17) / 2.0, 2, 17), 1, 1);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::shared().blue(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
}

void EditorRangeHandle::mousePressEvent(QMouseEvent* event)
{
    m_strip->dragHandle(m_isStart, mapTo(m_strip, event->position().toPoint()).x() - EditorTimelineStrip::kPadding);
}

void EditorRangeHandle::mouseMoveEvent(QMouseEvent* event)
{
    m_strip->dragHandle(m_isStart, mapTo(m_strip, event->position().toPoint()).x() - EditorTimelineStrip::kPadding);
}

void EditorRangeHandle::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        m_strip->adjustHandle(m_isStart, 0.1);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        m_strip->adjustHandle(m_isStart, -0.1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}
