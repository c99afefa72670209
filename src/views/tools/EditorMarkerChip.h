#pragma once

#include <QWidget>

class SecondaryButton;

// One split marker of the trim tool on a faint capsule: its time (a button that shows that frame) and
// an "xmark" button that removes it. The owner connects the two buttons.
class EditorMarkerChip : public QWidget {
    Q_OBJECT
public:
    explicit EditorMarkerChip(double seconds, QWidget* parent = nullptr);

    double seconds() const { return m_seconds; }
    SecondaryButton* timeButton() const { return m_time; }
    SecondaryButton* removeButton() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_seconds;
    SecondaryButton* m_time;
    SecondaryButton* m_remove;
};
