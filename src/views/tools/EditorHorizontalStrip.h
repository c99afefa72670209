#pragma once

#include <QScrollArea>

// A row that scrolls sideways without scroll bars (the marker chips, the clip cards): a mouse wheel
// turned up or down moves it left or right (a child reached with Tab is scrolled into view, as in any
// scroll area).
class EditorHorizontalStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit EditorHorizontalStrip(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
