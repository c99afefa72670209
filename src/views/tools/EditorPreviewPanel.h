#pragma once

#include <QWidget>

class EditorCropOverlay;
class EditorPlayerArea;
class EditorTimeline;
class GlassSurface;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class CoalescedRefresh;
class SecondaryButton;
class VideoEditorModel;

// The editor of one tool page without its tool-specific blocks: the caption ("SOURCE PREVIEW" or
// "SEQUENCE PREVIEW") with room for a header button, the player area with its cards, the transport bar
// (frame steps, play / pause, also on the space bar, and the time), and the timeline while the editor
// has a length. The tool page binds the timeline's range and markers and the crop overlay to its tool
// and puts its own blocks under the timeline.
//
// Hiding the panel pauses the editor and stops a compatible preview that is being made.
// The editor must outlive the view (the tool page owns both; its model keeps the editor).
class EditorPreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit EditorPreviewPanel(VideoEditorModel& editor, QWidget* parent = nullptr);

    VideoEditorModel& editor() const { return m_editor; }
    EditorPlayerArea* playerArea() const { return m_area; }
    QLabel* caption() const { return m_caption; }
    GlassSurface* transport() const { return m_transport; }
    SecondaryButton* playButton() const { return m_play; }
    SecondaryButton* previousFrameButton() const { return m_previous; }
    SecondaryButton* nextFrameButton() const { return m_next; }
    QString timeText() const;

    // The timeline, present while the editor has a length; rebuilt when selectsRange changes.
    EditorTimeline* timeline() const { return m_timeline; }
    void setSelectsRange(bool selectsRange);
    bool selectsRange() const { return m_selectsRange; }

    // The crop overlay over the picture (crop tool), shown while the editor can play.
    void setCropEnabled(bool enabled);
    EditorCropOverlay* cropOverlay() const { return m_crop; }

    // A button at the end of the caption row (the merge tool's sequence preview); the panel owns it.
    void setHeaderButton(QWidget* button);
    // Blocks under the timeline (range, split, hints) and after it (clip order).
    QVBoxLayout* toolBlocks() const { return m_blocks; }

    // Applies the editor's state now instead of on the next turn of the event loop.
    void refreshNow();

Q_SIGNALS:
    // Right before play / pause toggles: the owner brings loop, mute and rate up to date.
    void aboutToTogglePlayback();
    // The timeline was made anew (it appeared, or selectsRange changed): bind its range and markers.
    void timelineChanged(EditorTimeline* timeline);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void togglePlayback();
    void rebuildTimeline();

    VideoEditorModel& m_editor;
    QLabel* m_caption;
    QHBoxLayout* m_header;
    QWidget* m_headerButton = nullptr;
    EditorPlayerArea* m_area;
    GlassSurface* m_transport;
    SecondaryButton* m_previous;
    SecondaryButton* m_play;
    SecondaryButton* m_next;
    QLabel* m_time;
    QVBoxLayout* m_column;
    EditorTimeline* m_timeline = nullptr;
    bool m_selectsRange = false;
    EditorCropOverlay* m_crop = nullptr;
    bool m_cropEnabled = false;
    QVBoxLayout* m_blocks;
    CoalescedRefresh* m_refresh;
};
