#pragma once

#include <QPointer>
#include <QWidget>

class EditorErrorOverlay;
class EditorLoadingOverlay;
class EditorPlayerView;
class CoalescedRefresh;
class VideoEditorModel;

// The player area of the editor panel: kept at 16:9, rounded, black behind the picture; the picture,
// an optional layer the owner adds over it (the crop overlay), and the loading card while the editor is
// busy, else the error card while it has a message.
// The editor must outlive the view (the tool page owns both; its model keeps the editor).
class EditorPlayerArea : public QWidget {
    Q_OBJECT
public:
    explicit EditorPlayerArea(VideoEditorModel& editor, QWidget* parent = nullptr);

    EditorPlayerView* playerView() const { return m_view; }
    EditorLoadingOverlay* loadingOverlay() const { return m_loading; }
    EditorErrorOverlay* errorOverlay() const { return m_error; }
    // Puts a layer over the picture, under the cards; it fills the area. The area takes ownership.
    void setPictureLayer(QWidget* layer);
    QWidget* pictureLayer() const { return m_layer; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // Applies the editor's state now instead of on the next turn of the event loop.
    void refreshNow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void layoutChildren();

    VideoEditorModel& m_editor;
    EditorPlayerView* m_view;
    QPointer<QWidget> m_layer;
    EditorLoadingOverlay* m_loading;
    EditorErrorOverlay* m_error;
    CoalescedRefresh* m_refresh;
};
