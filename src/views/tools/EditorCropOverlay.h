#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

#include <optional>

namespace editorgeometry {
struct CropLayout;
}

// The crop window over the editor's picture: darkens everything outside it, shows a grid of thirds,
// moves with a drag of the window and grows or shrinks with a drag of the round handle in its lower
// right corner (drags start after 10 points). It keeps the three crop values of the tool: the place
// of the window in the picture's free room (0…1 each way) and the zoom (1 is the widest window of the
// canvas's ratio); setCrop takes them from the tool without a signal, a drag announces them with
// cropEdited.
class EditorCropOverlay : public QWidget {
    Q_OBJECT
public:
    explicit EditorCropOverlay(QWidget* parent = nullptr);

    void setPictureSize(const QSize& size);
    // Output width ÷ height.
    void setCanvasRatio(double ratio);
    void setCrop(double x, double y, double zoom);
    double cropX() const { return m_x; }
    double cropY() const { return m_y; }
    double cropZoom() const { return m_zoom; }
    // The window and its handle in this widget's coordinates.
    QRectF windowRect() const;
    QRectF handleRect() const;
    // While the tool runs the overlay lets every click through and changes nothing.
    void setInteractive(bool interactive);

Q_SIGNALS:
    void cropEdited(double x, double y, double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { none, move, resize };
    editorgeometry::CropLayout layout() const;
    void placeItems();

    QSize m_pictureSize{16, 9};
    double m_ratio = 16.0 / 9.0;
    double m_x = 0.5;
    double m_y = 0.5;
    double m_zoom = 1;
    Drag m_drag = Drag::none;
    bool m_dragging = false; // past the 10-point threshold
    QPointF m_pressAt;
    QPointF m_dragOrigin; // the place when the drag began
    double m_originalWidth = 0;
    QWidget* m_windowItem;
    QWidget* m_handleItem;
};
