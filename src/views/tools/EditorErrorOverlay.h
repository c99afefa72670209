#pragma once

#include <QWidget>

class QLabel;
class SecondaryButton;
class VideoEditorModel;

// The card over the picture that shows the editor's message and offers a compatible preview where one can
// help (the editor's canPreparePreview: not for a file without a video stream or without readable media).
class EditorErrorOverlay : public QWidget {
    Q_OBJECT
public:
    explicit EditorErrorOverlay(VideoEditorModel& editor, QWidget* parent = nullptr);
    QString message() const;
    SecondaryButton* previewButton() const { return m_preview; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoEditorModel& m_editor;
    QLabel* m_message;
    SecondaryButton* m_preview;
};
