#pragma once

#include <QList>
#include <QWidget>

class CoalescedRefresh;
class EditorMarkerChip;
class QHBoxLayout;
class QLabel;
class EditorHorizontalStrip;
class SecondaryButton;
class VideoToolsModel;

// The split markers of the trim tool: "Split at playhead" (away from both ends of the clip) and "Clear
// markers"; in "Split at markers" mode a row of marker chips, each showing its frame on a click and
// removable, and how many clips the export makes. Marker changes are locked while the tool runs; the
// chips still show their frames. The model must outlive the view.
class EditorSplitControls : public QWidget {
    Q_OBJECT
public:
    explicit EditorSplitControls(VideoToolsModel& model, QWidget* parent = nullptr);

    SecondaryButton* splitButton() const { return m_split; }
    SecondaryButton* clearButton() const { return m_clear; }
    // The chips in the row, in marker order (none outside "Split at markers").
    QList<EditorMarkerChip*> chips() const { return m_chips; }
    QLabel* exportsCaption() const { return m_caption; }

    // Applies the model's state now instead of on the next turn of the event loop.
    void refreshNow();

private:
    void refresh();
    void syncChips(const QList<double>& times);

    VideoToolsModel& m_model;
    SecondaryButton* m_split;
    SecondaryButton* m_clear;
    EditorHorizontalStrip* m_scroll;
    QWidget* m_chipRow;
    QHBoxLayout* m_chipLayout;
    QList<EditorMarkerChip*> m_chips;
    QLabel* m_caption;
    CoalescedRefresh* m_refresh;
};
