#pragma once

#include <QColor>
#include <QWidget>

// A rounded box filled with one colour and optionally bordered inside with another; the colours are
// asked for at every paint, so they follow the colour scheme. Put content in it with a layout.
class TranscriptBox : public QWidget {
    Q_OBJECT
public:
    using Colour = QColor (*)();
    TranscriptBox(qreal radius, Colour fill, Colour border = nullptr, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    Colour m_fill;
    Colour m_border;
};
