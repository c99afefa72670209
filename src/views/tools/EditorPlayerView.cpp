#include "views/tools/EditorPlayerView.h"

#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/VideoFrameImage.h"
#include "views/tools/EditorCards.h"
#include "views/tools/EditorGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoFrame>
#include <QVideoSink>

#include <utility>

using namespace editorcards;

EditorPlayerView::EditorPlayerView(VideoEditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&editor, &VideoEditorModel::playerChanged, this, &EditorPlayerView::attachSink);
    connect(&editor, &VideoEditorModel::isSequenceChanged, this, qOverload<>(&QWidget::update));
    // A frame of an item that is gone must not stay on screen.
    connect(&editor, &VideoEditorModel::canPlayChanged, this, [this] {
        if (m_editor.canPlay())
            return;
        m_pending = QVideoFrame();
        if (!m_frame.isNull()) {
            m_frame = QImage();
            update();
        }
    });
    attachSink();
}

void EditorPlayerView::attachSink()
{
    // The player makes its sink once its backend is ready, which may come after the player itself.
    if (auto* player = qobject_cast<MultimediaEditorPlayer*>(m_editor.player()))
        connect(player, &MultimediaEditorPlayer::videoSinkChanged, this, &EditorPlayerView::attachSink,
                Qt::UniqueConnection);
    QVideoSink* sink = MultimediaEditorPlayer::videoSink(m_editor);
    if (sink == m_sink)
        return;
    if (m_sink)
        disconnect(m_sink, nullptr, this, nullptr);
    m_sink = sink;
    m_pending = QVideoFrame();
    if (sink)
        connect(sink, &QVideoSink::videoFrameChanged, this, &EditorPlayerView::takeFrame);
}

void EditorPlayerView::takeFrame(const QVideoFrame& frame)
{
    // The player's video sink waits for this delivery to return, about 300 ms at most, and then fails the
    // stream ("Internal data stream error"). Turning the frame into a picture can take longer (a large frame
    // on a busy machine; the first one may make Qt build an OpenGL context), so the frame is only kept here
    // and shown once the delivery has returned. Frames that come meanwhile replace it: the latest is shown.
    if (!frame.isValid())
        return;
    const bool queued = m_pending.isValid();
    m_pending = frame;
    if (!queued)
        QMetaObject::invokeMethod(this, &EditorPlayerView::showPendingFrame, Qt::QueuedConnection);
}

void EditorPlayerView::showPendingFrame()
{
    const QVideoFrame frame = std::exchange(m_pending, QVideoFrame());
    if (!frame.isValid())
        return;
    // Upright: the conversion applies the stream's display rotation the frame carries. A frame it cannot
    // convert safely is not shown.
    QImage image = VideoFrameImage::toImage(frame);
    if (image.isNull())
        return;
    m_frame = image;
    update();
    Q_EMIT frameShown();
}

QRectF EditorPlayerView::pictureRect() const
{
    // A sequence's picture is its frame, whatever the shape of the clip shown in it.
    const QSizeF picture =
        m_frame.isNull() || m_editor.isSequence() ? QSizeF(m_editor.pictureSize()) : QSizeF(m_frame.size());
    return editorgeometry::aspectFitRect(picture, size());
}

QRectF EditorPlayerView::frameRect() const
{
    const QRectF picture = pictureRect();
    if (!m_editor.isSequence() || m_frame.isNull())
        return picture;
    // The clip fitted into the sequence's frame, centred, with black around it.
    return editorgeometry::aspectFitRect(QSizeF(m_frame.size()), picture.size()).translated(picture.topLeft());
}

void EditorPlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(areaPath(rect()));
    painter.fillRect(rect(), Qt::black);
    if (!m_frame.isNull())
        painter.drawImage(frameRect(), m_frame);
}
