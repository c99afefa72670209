#pragma once

#include <QWidget>

class EditorTimelineStrip;

// One range handle of the timeline: white, 12 × 60, centred on its boundary. It takes the keyboard
// (arrows move the boundary by 0.1 s, the stand-in for the accessibility adjust action) and carries
// the accessibility name "In point" or "Out point" with the boundary's time as its description.
class EditorRangeHandle : public QWidget {
    Q_OBJECT
public:
    EditorRangeHandle(bool isStart, EditorTimelineStrip* strip);
    static constexpr int kWidth = 12;
    static constexpr int kHeight = 60;

    bool isStart() const { return m_isStart; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_isStart;
    EditorTimelineStrip* m_strip;
};
