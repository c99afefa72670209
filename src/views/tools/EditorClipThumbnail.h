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

Q_SIGNALS:
    // The frame arrived (or the clip turned out to have none).
    void loaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
