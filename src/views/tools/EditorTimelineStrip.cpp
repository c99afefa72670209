/*
 * Paints the video's thumbnails, range, cut markers and playhead, and turns pointer positions into
 * seeks or range requests. Editor changes arrive through refresh, which decodes new thumbnails,
 * places the handles and repaints. The range is a copy of the owner's: a handle calls dragHandle
 * or adjustHandle, these emit a request, and the owner's setRange brings the accepted value back.
 * Painting and handle placement compute their positions from the same inputs, so the frame and the
 * handles stay aligned.
 */
#include "views/tools/EditorTimelineStrip.h"

#include "editor/VideoEditorModel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorRangeHandle.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/TimelinePositions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace editorgeometry;

namespace {

// The number of cells drawn and also the most thumbnails decoded.
constexpr int kCells = 12;

// The given point is the middle of the glyph's box in both directions: size 8 at y 10 fills 6 to
// 14. A name without a glyph draws nothing.
void drawGlyph(QPainter& painter, const QString& name, qreal size, const QPointF& topCentre)
{
    const QString glyph = symbols::glyph(name);
    if (glyph.isEmpty())
        return;
    painter.setFont(symbols::font(size));
    painter.setPen(Qt::white);
    const QRectF box(topCentre.x() - size, topCentre.y() - size / 2, 2 * size, size);
    painter.drawText(box, Qt::AlignCenter, glyph);
}

} // namespace

EditorTimelineStrip::EditorTimelineStrip(VideoEditorModel& editor, bool selectsRange, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_selectsRange(selectsRange)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kStripTop + kStripHeight + 6);
    setCursor(Qt::PointingHandCursor);
    // Both handles are made together or not at all, so testing m_start alone is enough elsewhere.
    if (selectsRange) {
        m_start = new EditorRangeHandle(true, this);
        m_end = new EditorRangeHandle(false, this);
    }
    refresh();
}

double EditorTimelineStrip::stripWidth() const
{
    // A widget narrower than both paddings gives 0, not a negative width.
    return std::max(0, width() - 2 * kPadding);
}

QList<double> EditorTimelineStrip::markers() const
{
    // A sequence shows its own clip starts, and the tool's markers are kept but not drawn.
    if (m_editor.isSequence())
        return sequenceMarkers(m_editor.sequenceStarts());
    return m_toolMarkers;
}

void EditorTimelineStrip::setRange(double start, double end)
{
    m_rangeStart = start;
    m_rangeEnd = end;
    refresh();
}

void EditorTimelineStrip::setToolMarkers(const QList<double>& markers)
{
    m_toolMarkers = markers;
    // Markers only affect painting, so a repaint is enough.
    update();
}

void EditorTimelineStrip::refresh()
{
    // Thumbnails are appended one by one; decode only the new ones.
    const QList<QByteArray> thumbnails = m_editor.thumbnails();
    // Fewer thumbnails than cached means the list was started again, so the old images go and
    // decoding restarts at the first.
    if (thumbnails.size() < m_thumbnails.size())
        m_thumbnails.clear();
    // With 5 cached and 7 delivered, only indexes 5 and 6 are decoded. Data that cannot be decoded
    // leaves a null image, which keeps its place and is painted as an empty cell.
    for (qsizetype i = m_thumbnails.size(); i < thumbnails.size() && i < kCells; ++i)
        m_thumbnails << QImage::fromData(thumbnails[i], "PNG");
    // Disabling the strip disables its child handles too, for the mouse, the keyboard and the
    // accessible actions.
    setEnabled(m_editor.canPlay());
    if (m_start) {
        m_start->announceTime();
        m_end->announceTime();
    }
    placeHandles();
    update();
}

void EditorTimelineStrip::placeHandles()
{
    if (!m_start)
        return;
    const TimelinePositions p =
        timelinePositions(stripWidth(), m_editor.duration(), m_rangeStart, m_rangeEnd, m_editor.time());
    // Half the handle's width centres it on the boundary, and 3 pixels up lets its 60 pixels reach
    // equally beyond both edges of the 54 pixel strip.
    m_start->move(int(std::lround(toWidget(p.start) - EditorRangeHandle::kWidth / 2.0)), kStripTop - 3);
    m_end->move(int(std::lround(toWidget(p.end) - EditorRangeHandle::kWidth / 2.0)), kStripTop - 3);
}

void EditorTimelineStrip::resizeEvent(QResizeEvent*)
{
    placeHandles();
}

void EditorTimelineStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = stripWidth();
    const QRectF strip(kPadding, kStripTop, w, kStripHeight);
    const TimelinePositions p = timelinePositions(w, m_editor.duration(), m_rangeStart, m_rangeEnd, m_editor.time());

    // Thumbnails, each filling its cell, the whole strip rounded.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(strip, 6, 6);
    painter.setClipPath(clip);
    const double cell = w / kCells;
    for (int i = 0; i < kCells; ++i) {
        const QRectF box(strip.x() + i * cell, strip.y(), cell, kStripHeight);
        if (i < m_thumbnails.size() && !m_thumbnails[i].isNull()) {
            const QImage& image = m_thumbnails[i];
            // Scaled to cover the cell and then cropped: in a 49 by 54 cell a 160 by 90 image
            // becomes 96 by 54, centred, with its sides cut off.
            const QSizeF filled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.save();
            // Intersecting keeps the rounded clip of the whole strip; replacing it would square
            // the outer corners.
            painter.setClipRect(box, Qt::IntersectClip);
            painter.drawImage(QRectF(box.center().x() - filled.width() / 2, box.center().y() - filled.height() / 2,
                                     filled.width(), filled.height()),
                              image);
            painter.restore();
        } else {
            painter.fillRect(box, Theme::shared().primary(0.08));
        }
    }
    painter.restore();

    // The range: dimmed outside, framed inside.
    if (m_selectsRange) {
        const QColor dim(0, 0, 0, int(255 * 0.6));
        painter.fillRect(QRectF(strip.x(), strip.y(), p.start, kStripHeight), dim);
        painter.fillRect(QRectF(strip.x() + p.end, strip.y(), std::max(0.0, w - p.end), kStripHeight), dim);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on the outline, so an inset of 1 keeps it inside the range:
        // 100 to 200 is outlined from 101 to 199. A range under 2 pixels gets width 0 instead of a
        // negative one.
        painter.drawRect(
            QRectF(strip.x() + p.start + 1, strip.y() + 1, std::max(0.0, p.end - p.start - 2), kStripHeight - 2));
    }

    // Cut markers.
    const double duration = m_editor.duration();
    for (double t : markers()) {
        const double x = strip.x() + markerPosition(w, duration, t);
        painter.fillRect(QRectF(x, strip.y(), 2, kStripHeight), QColor(255, 255, 255, int(255 * 0.9)));
        drawGlyph(painter, QStringLiteral("diamond.fill"), 8, {x + 1, strip.y() + 4});
    }

    // The playhead, with a soft shadow.
    const double x = strip.x() + p.playhead;
    // One pixel wider than the white line on each side; painted first so that the line lies on
    // top.
    painter.fillRect(QRectF(x - 1, 0, 4, kStripTop + kStripHeight + 6), QColor(0, 0, 0, int(255 * 0.3)));
    painter.fillRect(QRectF(x, 0, 2, kStripTop + kStripHeight + 6), Qt::white);
    drawGlyph(painter, QStringLiteral("arrowtriangle.down.fill"), 10, {x + 1, 5});
}

void EditorTimelineStrip::mousePressEvent(QMouseEvent* event)
{
    scrubTo(event->position().x() - kPadding);
}

void EditorTimelineStrip::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        scrubTo(event->position().x() - kPadding);
}

void EditorTimelineStrip::scrubTo(double x)
{
    // Paused first, so playback does not carry the playhead away from the chosen frame. The range
    // lock does not apply here, as scrubbing leaves the range alone.
    m_editor.pause();
    m_editor.seek(timeAt(x, stripWidth(), m_editor.duration()), false);
}

void EditorTimelineStrip::dragHandle(bool isStart, double x)
{
    // Tested before the pause, so dragging a locked handle does not stop the preview.
    if (m_locked)
        return;
    m_editor.pause();
    const double t = timeAt(x, stripWidth(), m_editor.duration());
    // The owner stores the clamped boundary and sets it back before the signal returns.
    if (isStart) {
        Q_EMIT rangeStartRequested(t);
        // Reads the field again after the signal: if the pointer asks for 5.0 and the owner sets
        // 4.0, the player goes to 4.0. An owner that sets nothing leaves the player at the old
        // boundary.
        m_editor.seek(m_rangeStart, false);
    } else {
        Q_EMIT rangeEndRequested(t);
        m_editor.seek(m_rangeEnd, false);
    }
}

void EditorTimelineStrip::adjustHandle(bool isStart, double delta)
{
    if (isStart)
        Q_EMIT rangeStartRequested(m_rangeStart + delta);
    else
        Q_EMIT rangeEndRequested(m_rangeEnd + delta);
}
