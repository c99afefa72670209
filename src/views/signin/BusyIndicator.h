#pragma once

#include <QWidget>

class QTimer;

// A small indeterminate progress mark (a turning arc); it stands still under Reduce Motion.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int side = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_side;
    int m_angle = 0;
    QTimer* m_timer;
};
