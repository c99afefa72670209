#pragma once

#include <QImage>
#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

class QVideoSink;
class VideoEditorModel;

// The picture of an editor's player: the frames its backend delivers to its video sink, fitted into the
// view with black bars, turned upright. In a merge sequence each clip's frame is fitted into the sequence's
// 1280 × 720 frame over black, which is fitted into the view. The sink is reached through the player backend as soon as
// the editor has made its player; a view over an editor with another backend shows black. The editor must outlive the
// view (the tool page owns both; its model keeps the editor).
class EditorPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit EditorPlayerView(VideoEditorModel& editor, QWidget* parent = nullptr);

    // The last frame, upright; null before the first frame and after the editor lost its item.
    QImage currentFrame() const { return m_frame; }
    // Where the picture is inside the view: the frame's, or the sequence's frame.
    QRectF pictureRect() const;
    // Where the current frame is painted: pictureRect, or the clip's place inside the sequence's frame.
    QRectF frameRect() const;

Q_SIGNALS:
    void frameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void attachSink();
    void takeFrame(const QVideoFrame& frame);
    void showPendingFrame();

    VideoEditorModel& m_editor;
    QPointer<QVideoSink> m_sink;
    // The latest frame delivered and not yet shown.
    QVideoFrame m_pending;
    QImage m_frame;
};
