/*
 * Draws the crop window over the picture and lets the mouse move or resize it. Only the picture
 * size, the canvas ratio and the three crop values are stored; the window and handle rectangles
 * are worked out from them and the widget's size whenever needed. Each change to those inputs must
 * therefore be followed by placeItems, which keeps the accessible children in step, and by a
 * repaint. A press picks the kind of drag, moves past the threshold edit the values and emit
 * cropEdited, and the release ends it.
 */
#include "views/tools/EditorCropOverlay.h"

#include "ui/Symbols.h"
#include "views/tools/CropLayout.h"
#include "views/tools/EditorGeometry.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace editorgeometry;

namespace {
constexpr double kHandle = 24;
constexpr double kDragThreshold = 10;
} // namespace

EditorCropOverlay::EditorCropOverlay(QWidget* parent) : QWidget(parent)
{
    // The window and the handle are drawn by the overlay; two empty children that let every click
    // through carry their places and names for assistive technologies.
    m_windowItem = new QWidget(this);
    m_windowItem->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_windowItem->setAccessibleName(tr("Crop frame. Use horizontal and vertical position controls to adjust."));
    m_handleItem = new QWidget(this);
    m_handleItem->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_handleItem->setAccessibleName(tr("Resize crop. Use the Zoom slider to adjust."));
}

void EditorCropOverlay::placeItems()
{
    m_windowItem->setGeometry(windowRect().toAlignedRect());
    m_handleItem->setGeometry(handleRect().toAlignedRect());
}

void EditorCropOverlay::resizeEvent(QResizeEvent*)
{
    placeItems();
}

void EditorCropOverlay::setPictureSize(const QSize& size)
{
    if (size == m_pictureSize)
        return;
    m_pictureSize = size;
    placeItems();
    update();
}

void EditorCropOverlay::setCanvasRatio(double ratio)
{
    // Written so that NaN is refused along with zero and negative values; the ratio is a divisor
    // in cropLayout.
    if (ratio == m_ratio || !(ratio > 0))
        return;
    m_ratio = ratio;
    placeItems();
    update();
}

void EditorCropOverlay::setCrop(double x, double y, double zoom)
{
    // Handing back the values a drag has just announced ends here, without another repaint.
    if (x == m_x && y == m_y && zoom == m_zoom)
        return;
    m_x = x;
    m_y = y;
    m_zoom = zoom;
    placeItems();
    update();
}

void EditorCropOverlay::setInteractive(bool interactive)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    // Ends a drag in progress, so later moves change nothing until a new press.
    if (!interactive)
        m_drag = Drag::none;
}

CropLayout EditorCropOverlay::layout() const
{
    return cropLayout(QSizeF(size()), QSizeF(m_pictureSize), m_ratio, m_x, m_y, m_zoom);
}

QRectF EditorCropOverlay::windowRect() const
{
    return layout().window;
}

QRectF EditorCropOverlay::handleRect() const
{
    const QRectF w = windowRect();
    // The handle lies inside the window's corner, not centred on it.
    return {w.right() - kHandle, w.bottom() - kHandle, kHandle, kHandle};
}

void EditorCropOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF window = windowRect();

    QPainterPath shade;
    // Points inside the window are enclosed by both rectangles, an even count, so they stay
    // unfilled and the picture shows through.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(QRectF(rect()));
    shade.addRect(window);
    painter.fillPath(shade, QColor(0, 0, 0, int(255 * 0.58)));

    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(window.adjusted(1, 1, -1, -1));
    painter.setPen(QPen(QColor(255, 255, 255, int(255 * 0.45)), 0.5));
    const double x1 = window.x() + window.width() / 3, x2 = window.x() + window.width() * 2 / 3;
    const double y1 = window.y() + window.height() / 3, y2 = window.y() + window.height() * 2 / 3;
    painter.drawLine(QLineF(x1, window.top(), x1, window.bottom()));
    painter.drawLine(QLineF(window.left(), y1, window.right(), y1));
    painter.drawLine(QLineF(x2, window.top(), x2, window.bottom()));
    painter.drawLine(QLineF(window.left(), y2, window.right(), y2));

    const QRectF handle = handleRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(handle);
    painter.setPen(Qt::black);
    painter.setFont(symbols::font(11, QFont::Bold));
    painter.drawText(handle, Qt::AlignCenter, symbols::glyph(QStringLiteral("arrow.up.left.and.arrow.down.right")));
}

void EditorCropOverlay::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    m_dragging = false;
    m_pressAt = at;
    // Tested before the window, which normally contains the handle too; the other order would turn
    // resizes into moves.
    if (handleRect().contains(at))
        m_drag = Drag::resize;
    else if (windowRect().contains(at))
        m_drag = Drag::move;
    else
        m_drag = Drag::none;
}

void EditorCropOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag == Drag::none || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF translation = event->position() - m_pressAt;
    if (!m_dragging) {
        // Straight-line distance: a move of 6 across and 8 down is exactly 10 and starts the drag.
        if (QLineF({0, 0}, translation).length() < kDragThreshold)
            return;
        m_dragging = true;
        // Later moves are measured from these starting values, not from the previous step. With
        // 100 of free room and a start at 0.5, dragging 80 right clamps to 1, and coming back to
        // 30 gives 0.8.
        m_dragOrigin = {m_x, m_y};
        m_originalWidth = windowRect().width();
    }
    const CropLayout c = layout();
    if (m_drag == Drag::move) {
        const double x =
            movedCropPlace(m_dragOrigin.x(), translation.x(), c.picture.width(), c.window.width()).value_or(m_x);
        const double y =
            movedCropPlace(m_dragOrigin.y(), translation.y(), c.picture.height(), c.window.height()).value_or(m_y);
        if (x == m_x && y == m_y)
            return;
        m_x = x;
        m_y = y;
    } else {
        // Only horizontal movement counts, and the height follows from the ratio. With a baseWidth
        // of 400, dragging a 200-wide window by 50 gives 250, a zoom of 1.6. The places stay as
        // they are, so at x = 0.5 the window grows to both sides.
        const double zoom = resizedCropZoom(m_originalWidth, translation.x(), c.baseWidth);
        if (zoom == m_zoom)
            return;
        m_zoom = zoom;
    }
    placeItems();
    update();
    // Reached only when a value has changed, because both branches return early otherwise.
    Q_EMIT cropEdited(m_x, m_y, m_zoom);
}

void EditorCropOverlay::mouseReleaseEvent(QMouseEvent*)
{
    m_drag = Drag::none;
    m_dragging = false;
}
