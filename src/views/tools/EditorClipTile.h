#pragma once

#include "ui/QuietSurface.h"

class QMouseEvent;

class EditorClipThumbnail;
class QLabel;
class QPushButton;
class SecondaryButton;
class VideoEditorModel;

// One clip of the merge order on a quiet card: its first frame, "Clip N" and the file name on a plain
// button (a click opens the clip in the preview), and the buttons that move it left or right or remove
// it. An outline marks the clip the preview shows. Dragging the card (from anywhere but its small
// buttons) starts dragRequested; the clip order view runs the drag and takes the drops.
class EditorClipTile : public QuietSurface {
    Q_OBJECT
public:
    EditorClipTile(const QString& path, const VideoEditorModel& editor, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    QPushButton* openButton() const { return m_open; }
    SecondaryButton* leftButton() const { return m_left; }
    SecondaryButton* rightButton() const { return m_right; }
    SecondaryButton* removeButton() const { return m_remove; }
    EditorClipThumbnail* thumbnail() const { return m_thumbnail; }
    QString titleText() const;
    QString fileNameText() const;

    // The place in the order (from 0) of count clips, and whether the order is locked by a run.
    void setPosition(int index, int count, bool locked);
    void setOutlined(bool outlined);
    bool isOutlined() const { return m_outlined; }

Q_SIGNALS:
    void opened();
    void moveRequested(int offset);
    void removeRequested();
    void dragRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Turns a press that moves past the drag distance into dragRequested; true when it did.
    bool followDrag(QEvent* event);

    QString m_path;
    QPushButton* m_open;
    EditorClipThumbnail* m_thumbnail;
    QLabel* m_title;
    QLabel* m_fileName;
    SecondaryButton* m_left;
    SecondaryButton* m_right;
    SecondaryButton* m_remove;
    bool m_outlined = false;
    QPoint m_pressAt;
    bool m_pressed = false;
};
