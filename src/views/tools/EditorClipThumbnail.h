#pragma once

#include <QImage>
#include <QWidget>

class VideoEditorModel;

// The first frame of a merge clip, 132 × 74, filling its rounded frame; the "film" symbol until it has
// loaded, and for good when the clip has no readable frame. The editor must outlive the view.
class EditorClipThumbnail : public QWidget {
    Q_OBJECT
public:
    EditorClipThumbnail(const QString& path, const VideoEditorModel& editor, QWidget* parent = nullptr);

    bool hasImage() const { return !m_image.isNull(); }
    // The editor has answered (with a frame or without one).
    bool isLoaded() const { return m_loaded; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    bool m_loaded = false;
};
