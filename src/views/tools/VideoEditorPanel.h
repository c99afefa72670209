#pragma once

#include <QWidget>

class ClipOrderView;
class CoalescedRefresh;
class EditorPreviewPanel;
class EditorRangeControls;
class EditorSplitControls;
class EditorTimeline;
class QLabel;
class SecondaryButton;
class VideoToolsModel;

// The preview editor of one tool page: the editor panel of the page's editor, bound to its tool, with
// the tool's blocks under the timeline:
//   GIF, and trim in "Trim clip" mode   the timeline selects the range; range controls ("Set In", "Set
//                                       Out", "Loop selection"); the preview loops over the range
//   trim (every mode)                   split controls: markers at the playhead, shown as chips
//   crop                                the crop window over the picture and a hint under the timeline
//   merge                               "Preview sequence" / "Replay sequence" in the header and the clip
//                                       order, shown even while nothing can play
// It keeps the preview's loop, mute (GIF and remove audio) and rate (the speed tool's speed) in step
// with the tool, and loads the page's inputs into the editor when it is shown (the model reloads them
// whenever the inputs change). The tools page makes it once the model has an input.
// The model must outlive the view.
class VideoEditorPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoEditorPanel(VideoToolsModel& model, QWidget* parent = nullptr);

    VideoToolsModel& model() const { return m_model; }
    EditorPreviewPanel* preview() const { return m_preview; }

    // True for GIF, and for trim / split while its mode is "Trim clip".
    bool selectsRange() const;
    // The "Loop selection" switch of the range controls (on when the panel is made).
    bool loopSelection() const { return m_loopSelection; }
    void setLoopSelection(bool on);

    // The tool's blocks; null for tools without them. Blocks that need a length are hidden until the
    // editor has one.
    SecondaryButton* sequenceButton() const { return m_sequenceButton; }
    EditorRangeControls* rangeControls() const { return m_range; }
    EditorSplitControls* splitControls() const { return m_split; }
    QLabel* cropHint() const { return m_cropHint; }
    ClipOrderView* clipOrder() const { return m_clipOrder; }

    // Applies the model's and the editor's state now instead of on the next turn of the event loop.
    void refreshNow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void updatePlaybackOptions();
    void bindTimeline(EditorTimeline* timeline);
    void refreshTimeline();
    void refreshCrop();

    VideoToolsModel& m_model;
    EditorPreviewPanel* m_preview;
    bool m_loopSelection = true;
    SecondaryButton* m_sequenceButton = nullptr;
    EditorRangeControls* m_range = nullptr;
    EditorSplitControls* m_split = nullptr;
    QLabel* m_cropHint = nullptr;
    ClipOrderView* m_clipOrder = nullptr;
    CoalescedRefresh* m_refresh;
};
