#pragma once

#include <QWidget>

class CoalescedRefresh;
class EditorPreviewPanel;
class VideoToolsModel;

// The preview editor of one tool page: the editor panel of the page's editor, bound to its tool (range
// selection for GIF and "Trim clip", the crop overlay for the crop tool) with the tool's blocks under the
// timeline. The tools page makes it once the model has an input. The model must outlive the view.
class VideoEditorPanel : public QWidget {
    Q_OBJECT
public:
    explicit VideoEditorPanel(VideoToolsModel& model, QWidget* parent = nullptr);

    VideoToolsModel& model() const { return m_model; }
    EditorPreviewPanel* preview() const { return m_preview; }

    // True for GIF, and for trim / split while its mode is "Trim clip".
    bool selectsRange() const;

private:
    void refresh();

    VideoToolsModel& m_model;
    EditorPreviewPanel* m_preview;
    CoalescedRefresh* m_refresh;
};
