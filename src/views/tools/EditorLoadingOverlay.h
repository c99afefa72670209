#pragma once

#include <QWidget>

class QLabel;
class SecondaryButton;
class VideoEditorModel;

// The card over the picture while the editor loads a file or makes a compatible preview; "Cancel" stops
// the preview.
class EditorLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit EditorLoadingOverlay(VideoEditorModel& editor, QWidget* parent = nullptr);
    QString text() const;
    SecondaryButton* cancelButton() const { return m_cancel; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VideoEditorModel& m_editor;
    QLabel* m_label;
    SecondaryButton* m_cancel;
};
