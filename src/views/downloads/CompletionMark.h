#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

// The round checkmark badge on a completed download's thumbnail. A fresh completion pops it in with a
// spring after 25 ms (from 65 % size and transparent to full); a completion 2 s old or more, one without
// a time, and every completion under Reduce Motion show it at once.
class CompletionMark : public QWidget {
    Q_OBJECT
public:
    explicit CompletionMark(QWidget* parent = nullptr);

    // Starts the reveal for a completion time, judged at `now`. Called when the badge appears.
    void reveal(const std::optional<QDateTime>& completedAt, const QDateTime& now);
    // Back to hidden, with any pending reveal dropped.
    void reset();

    bool isRevealed() const { return m_revealed; }
    // The drawn scale (0.65…1, the spring may overshoot a little) and opacity.
    double scale() const;
    double opacity() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_revealed = false;
    double m_progress = 0;
    QTimer* m_delay;
    QVariantAnimation* m_spring;
};
