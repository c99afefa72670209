#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QTimer;

// A titled progress bar whose fill eases toward the reported fraction in 16 ms steps: a rise takes
// 1.8 s per full bar (at least 0.22 s); a fall, a first value of exactly 1 and every change under
// Reduce Motion show at once. Without a usable fraction it shows an indeterminate bar (active) or the
// bare track, with `unknownLabel` as trailing text.
class SmoothProgressRow : public QWidget {
    Q_OBJECT
public:
    // Seconds of a monotonic clock; replaceable so tests can drive the easing.
    using Clock = std::function<double()>;

    explicit SmoothProgressRow(const QString& title, std::optional<double> fraction = std::nullopt,
                               bool isActive = true, const QString& unknownLabel = QStringLiteral("Processing"),
                               QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setFraction(std::optional<double> fraction);
    void setClock(Clock clock);

    QString title() const { return m_title; }
    std::optional<double> fraction() const { return m_fraction; }
    // The known fraction clamped to 0...1; none while the fraction is absent, infinite or NaN.
    std::optional<double> target() const;
    double displayed() const { return m_displayed; }
    bool isEasing() const;
    // The header's trailing text: the whole percentage of the shown value, or the unknown label.
    QString trailingText() const;
    // What assistive technology reads: follows the target at once, not the eased value. The row is a
    // progress bar named after its title whose value is the whole percentage of the target (0 to 100);
    // without a known fraction it has no value and describes itself with the unknown label.
    QString accessibilityValue() const;
    std::optional<int> accessibilityPercent() const;

    // One easing step (the timer calls it every 16 ms).
    void step();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restart();
    void updateIndeterminateTimer();
    void updateAccessibility();
    std::optional<int> m_announcedPercent;

    QString m_title;
    std::optional<double> m_fraction;
    bool m_isActive;
    QString m_unknownLabel;
    Clock m_clock;

    double m_displayed = 0;
    bool m_initialized = false;
    std::optional<double> m_key;
    bool m_hasRun = false;

    // The current run.
    double m_start = 0;
    double m_startTime = 0;
    double m_rise = 0;
    double m_duration = 0;
    double m_runTarget = 0;
    QTimer* m_timer;
    QTimer* m_indeterminateTimer;
};
