#pragma once

#include <QWidget>

#include <optional>

class EditorTimelineStrip;

// One range handle of the timeline: white, 12 × 60, centred on its boundary. It takes the keyboard
// (arrows move the boundary by 0.1 s). For assistive technology it is a slider named "In point" or
// "Out point" whose value is the boundary's time (read as editorTime), with increase and decrease
// actions that move it by 0.1 s as the arrows do.
class EditorRangeHandle : public QWidget {
    Q_OBJECT
public:
    EditorRangeHandle(bool isStart, EditorTimelineStrip* strip);
    static constexpr int kWidth = 12;
    static constexpr int kHeight = 60;

    bool isStart() const { return m_isStart; }
    // The boundary in seconds, as the strip shows it, and the length of the video.
    double time() const;
    double duration() const;
    // Asks for the boundary moved by `delta` seconds; the owner clamps it.
    void adjust(double delta);
    // Tells assistive technology when the boundary has moved (the strip calls it on every refresh).
    void announceTime();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_isStart;
    EditorTimelineStrip* m_strip;
    std::optional<double> m_announced;
};
