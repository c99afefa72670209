#pragma once

#include <QList>
#include <QWidget>

class EditorTimelineStrip;
class QLabel;
class CoalescedRefresh;
class VideoEditorModel;

// The timeline under the editor's player: the strip and a row of labels (start, hint, length). It reads
// the editor itself; the tool's range, cut markers and run state are given by its owner, which answers
// rangeStartRequested/rangeEndRequested by storing the clamped value and calling setRange at once: the
// player then follows the value set, not the pointer.
// The editor must outlive the view (the tool page owns both; its model keeps the editor).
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
    CoalescedRefresh* m_refresh;
};
