#include "views/tools/EditorTimeline.h"

#include "editor/VideoEditorModel.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "views/downloads/RefreshScheduler.h"
#include "views/tools/EditorGeometry.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace editorgeometry;

namespace {

constexpr int kCells = 12;
constexpr int kHandleWidth = 12;
constexpr int kHandleHeight = 60;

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

// ---- EditorRangeHandle

EditorRangeHandle::EditorRangeHandle(bool isStart, EditorTimelineStrip* strip)
    : QWidget(strip), m_isStart(isStart), m_strip(strip)
{
    setFixedSize(kHandleWidth, kHandleHeight);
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

// ---- EditorTimelineStrip

EditorTimelineStrip::EditorTimelineStrip(VideoEditorModel& editor, bool selectsRange, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_selectsRange(selectsRange)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kStripTop + kStripHeight + 6);
    setCursor(Qt::PointingHandCursor);
    if (selectsRange) {
        m_start = new EditorRangeHandle(true, this);
        m_end = new EditorRangeHandle(false, this);
    }
    refresh();
}

double EditorTimelineStrip::stripWidth() const
{
    return std::max(0, width() - 2 * kPadding);
}

QList<double> EditorTimelineStrip::markers() const
{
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
    update();
}

void EditorTimelineStrip::refresh()
{
    // Thumbnails are appended one by one; decode only the new ones.
    const QList<QByteArray> thumbnails = m_editor.thumbnails();
    if (thumbnails.size() < m_thumbnails.size())
        m_thumbnails.clear();
    for (qsizetype i = m_thumbnails.size(); i < thumbnails.size() && i < kCells; ++i)
        m_thumbnails << QImage::fromData(thumbnails[i], "PNG");
    setEnabled(m_editor.canPlay());
    if (m_start) {
        m_start->setAccessibleDescription(editorTime(m_rangeStart));
        m_end->setAccessibleDescription(editorTime(m_rangeEnd));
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
    m_start->move(int(std::lround(toWidget(p.start) - kHandleWidth / 2.0)), kStripTop - 3);
    m_end->move(int(std::lround(toWidget(p.end) - kHandleWidth / 2.0)), kStripTop - 3);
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
            const QSizeF filled = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
            painter.save();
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
    m_editor.pause();
    m_editor.seek(timeAt(x, stripWidth(), m_editor.duration()), false);
}

void EditorTimelineStrip::dragHandle(bool isStart, double x)
{
    if (m_locked)
        return;
    m_editor.pause();
    const double t = timeAt(x, stripWidth(), m_editor.duration());
    // The owner stores the clamped boundary and sets it back before the signal returns.
    if (isStart) {
        Q_EMIT rangeStartRequested(t);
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

// ---- EditorTimeline

EditorTimeline::EditorTimeline(VideoEditorModel& editor, bool selectsRange, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_selectsRange(selectsRange),
      m_strip(new EditorTimelineStrip(editor, selectsRange, this)),
      m_refresh(new RefreshScheduler([this] { refresh(); }, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(m_strip);
    auto* labels = new QHBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    QFont mono = Theme::systemFont(9);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setFont(mono);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Theme::shared().secondaryText());
        l->setPalette(palette);
        return l;
    };
    labels->addWidget(label(QStringLiteral("00:00.00")));
    labels->addStretch(1);
    m_hint = label(selectsRange ? tr("Drag handles to select a range") : tr("Click or drag to scrub"));
    labels->addWidget(m_hint);
    labels->addStretch(1);
    m_duration = label(QString());
    labels->addWidget(m_duration);
    column->addLayout(labels);

    connect(m_strip, &EditorTimelineStrip::rangeStartRequested, this, &EditorTimeline::rangeStartRequested);
    connect(m_strip, &EditorTimelineStrip::rangeEndRequested, this, &EditorTimeline::rangeEndRequested);
    for (auto signal : {&VideoEditorModel::durationChanged, &VideoEditorModel::timeChanged,
                        &VideoEditorModel::thumbnailsChanged, &VideoEditorModel::canPlayChanged,
                        &VideoEditorModel::isSequenceChanged, &VideoEditorModel::sequenceStartsChanged})
        connect(&editor, signal, m_refresh, &RefreshScheduler::schedule);
    refresh();
}

QString EditorTimeline::hintText() const
{
    return m_hint->text();
}

QString EditorTimeline::durationText() const
{
    return m_duration->text();
}

void EditorTimeline::setRange(double start, double end)
{
    m_strip->setRange(start, end);
}

void EditorTimeline::setToolMarkers(const QList<double>& markers)
{
    m_strip->setToolMarkers(markers);
}

void EditorTimeline::setRangeLocked(bool locked)
{
    m_strip->setRangeLocked(locked);
}

void EditorTimeline::refreshNow()
{
    m_refresh->flush();
}

void EditorTimeline::refresh()
{
    m_duration->setText(editorTime(m_editor.duration()));
    m_strip->refresh();
}
