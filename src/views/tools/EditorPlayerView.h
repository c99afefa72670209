#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QVideoFrame;
class QVideoSink;
class RefreshScheduler;
class SecondaryButton;
class VideoEditorModel;

// The picture of an editor's player: the frames its backend delivers to its video sink, fitted into the
// view with black bars, turned upright. The sink is reached through the player backend as soon as the
// editor has made its player; a view over an editor with another backend shows black.
class EditorPlayerView : public QWidget {
    Q_OBJECT
public:
    explicit EditorPlayerView(VideoEditorModel& editor, QWidget* parent = nullptr);

    // The last frame, upright; null before the first frame and after the editor lost its item.
    QImage currentFrame() const { return m_frame; }
    // Where the picture is painted inside the view.
    QRectF pictureRect() const;

Q_SIGNALS:
    void frameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void attachSink();
    void showFrame(const QVideoFrame& frame);

    VideoEditorModel& m_editor;
    QPointer<QVideoSink> m_sink;
    QImage m_frame;
};

// A turning arc, the busy indicator of the loading overlay (still under Reduce Motion).
class EditorSpinner : public QWidget {
    Q_OBJECT
public:
    explicit EditorSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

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

// The card over the picture that shows the editor's message and offers a compatible preview.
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

// The player area of the editor panel: kept at 16:9, rounded, black behind the picture; the picture,
// an optional layer the owner adds over it (the crop overlay), and the loading card while the editor is
// busy, else the error card while it has a message.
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
    RefreshScheduler* m_refresh;
};
