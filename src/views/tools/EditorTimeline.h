#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

class QLabel;
class RefreshScheduler;
class VideoEditorModel;
class EditorTimelineStrip;

// One range handle of the timeline: white, 12 × 60, centred on its boundary. It takes the keyboard
// (arrows move the boundary by 0.1 s, the stand-in for the accessibility adjust action) and carries
// the accessibility name "In point" or "Out point" with the boundary's time as its description.
class EditorRangeHandle : public QWidget {
    Q_OBJECT
public:
    EditorRangeHandle(bool isStart, EditorTimelineStrip* strip);
    bool isStart() const { return m_isStart; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_isStart;
    EditorTimelineStrip* m_strip;
};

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

// The timeline under the editor's player: the strip and a row of labels (start, hint, length). It reads
// the editor itself; the tool's range, cut markers and run state are given by its owner, which answers
// rangeStartRequested/rangeEndRequested by storing the clamped value and calling setRange at once: the
// player then follows the value set, not the pointer.
class EditorTimeline : public QWidget {
    Q_OBJECT
public:
    EditorTimeline(VideoEditorModel& editor, bool selectsRange, QWidget* parent = nullptr);

    bool selectsRange() const { return m_selectsRange; }
    EditorTimelineStrip* strip() const { return m_strip; }
    QString hintText() const;
    QString durationText() const;

    void setRange(double start, double end);
    // The tool's cut points (split markers or part boundaries); a merge preview shows its clip starts.
    void setToolMarkers(const QList<double>& markers);
    // While the tool runs the handles change nothing.
    void setRangeLocked(bool locked);
    // Applies the editor's state now instead of on the next turn of the event loop.
    void refreshNow();

Q_SIGNALS:
    void rangeStartRequested(double seconds);
    void rangeEndRequested(double seconds);

private:
    void refresh();

    VideoEditorModel& m_editor;
    bool m_selectsRange;
    EditorTimelineStrip* m_strip;
    QLabel* m_hint;
    QLabel* m_duration;
    RefreshScheduler* m_refresh;
};
