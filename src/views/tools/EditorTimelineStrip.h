#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

class EditorRangeHandle;
class VideoEditorModel;

// The strip of the timeline: twelve thumbnails, the range layer, the cut markers and the playhead.
// A click or drag on it moves the player there; the handles ask for new range boundaries.
class EditorTimelineStrip : public QWidget {
    Q_OBJECT
public:
    EditorTimelineStrip(VideoEditorModel& editor, bool selectsRange, QWidget* parent = nullptr);

    static constexpr int kPadding = 6;  // left and right, room for the handles
    static constexpr int kStripTop = 6; // the thumbnails start below the playhead's head
    static constexpr int kStripHeight = 54;

    // The width W of the thumbnail strip and the x of a strip position in this widget.
    double stripWidth() const;
    double toWidget(double position) const { return kPadding + position; }

    EditorRangeHandle* startHandle() const { return m_start; }
    EditorRangeHandle* endHandle() const { return m_end; }
    QList<double> markers() const;

    // Called by the timeline.
    void setRange(double start, double end);
    void setToolMarkers(const QList<double>& markers);
    void setRangeLocked(bool locked) { m_locked = locked; }
    void refresh();

    QSize sizeHint() const override { return {600, kStripTop + kStripHeight + 6}; }
    QSize minimumSizeHint() const override { return {60, kStripTop + kStripHeight + 6}; }

Q_SIGNALS:
    void rangeStartRequested(double seconds);
    void rangeEndRequested(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    friend class EditorRangeHandle;
    void scrubTo(double x);
    void dragHandle(bool isStart, double x);
    void adjustHandle(bool isStart, double delta);
    void placeHandles();

    VideoEditorModel& m_editor;
    bool m_selectsRange;
    bool m_locked = false;
    double m_rangeStart = 0;
    double m_rangeEnd = 0;
    QList<double> m_toolMarkers;
    QList<QImage> m_thumbnails;
    int m_thumbnailCount = -1;
    EditorRangeHandle* m_start = nullptr;
    EditorRangeHandle* m_end = nullptr;
};
