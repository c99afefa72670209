/*
 * Declares a fixed-size ring widget whose show and hide events control a timer; the timer advances
 * the angle, and painting reads that angle and the colour.
 */
#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace quickcard {

// A small turning ring (still under Reduce Motion).
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int diameter, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    QColor m_color = Qt::white;
    int m_angle = 0;
};

} // namespace quickcard
