#pragma once

#include <QWidget>

class QTimer;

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
