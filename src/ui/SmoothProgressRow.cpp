/*
 * Shows a title, a trailing text and a bar whose fill moves smoothly toward the latest known
 * fraction. setFraction() stores the raw value, target() turns it into a usable one, and restart()
 * either jumps there or starts a run that step() advances on m_timer by reading m_clock.
 * paintEvent() draws from m_displayed, while assistive technology gets the target itself through
 * SmoothProgressAccessible. A second timer only repaints the sweeping bar shown when no target
 * exists.
 */
#include "ui/SmoothProgressRow.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Seconds since the first call, from one timer shared by all rows; only differences and remainders
// of it are used.
double uptime()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

constexpr int kBarHeight = 6;
constexpr int kSpacing = 9;

// The row as one progress bar for assistive technology: the texts drawn inside are not separate elements.
// The value interface is there only while the fraction is known.
class SmoothProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    // Keeps no state: each answer is read from the row when asked for, so it needs no updating
    // when the row changes.
    explicit SmoothProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    QString text(QAccessible::Text type) const override
    {
        const SmoothProgressRow* r = row();
        switch (type) {
        case QAccessible::Name:
            return r->title();
        case QAccessible::Value:
            // The same text is either value or description: "40 percent" is a value, whereas an
            // unknown label such as "Processing" is a description and leaves the value empty.
            return r->accessibilityPercent() ? r->accessibilityValue() : QString();
        case QAccessible::Description:
            return r->accessibilityPercent() ? QString() : r->accessibilityValue();
        default:
            return QAccessibleWidget::text(type);
        }
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the value interface lies at its own address, and
        // Qt casts the void pointer straight back to that type.
        if (type == QAccessible::ValueInterface)
            return row()->accessibilityPercent() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        const std::optional<int> percent = row()->accessibilityPercent();
        return percent ? QVariant(*percent) : QVariant();
    }
    void setCurrentValue(const QVariant&) override {} // progress is read only
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const SmoothProgressRow* row() const { return static_cast<const SmoothProgressRow*>(widget()); }
};

// Returning null for other classes lets Qt go on to its other factories. The name check also makes
// the later cast to SmoothProgressRow in row() valid.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("SmoothProgressRow") && object && object->isWidgetType())
        return new SmoothProgressAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

SmoothProgressRow::SmoothProgressRow(const QString& title, std::optional<double> fraction, bool isActive,
                                     const QString& unknownLabel, QWidget* parent)
    : QWidget(parent), m_title(title), m_fraction(fraction), m_isActive(isActive), m_unknownLabel(unknownLabel),
      m_clock(uptime), m_timer(new QTimer(this)), m_indeterminateTimer(new QTimer(this))
{
    // The static makes the factory install once, with the first row, however many rows follow.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    m_timer->setInterval(16);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SmoothProgressRow::step);
    // About 30 repaints a second. The sweep has no state to advance, as paintEvent() takes its
    // position from the clock.
    m_indeterminateTimer->setInterval(33);
    connect(m_indeterminateTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateAccessibility();
    // The row is not visible yet, so this cannot start the sweep; showEvent() does. A known
    // fraction above 0 and below 1 does start easing from 0 here, unless Reduce Motion is on.
    restart();
}

void SmoothProgressRow::setTitle(const QString& title)
{
    m_title = title;
    updateAccessibility();
    update();
}

void SmoothProgressRow::setFraction(std::optional<double> fraction)
{
    m_fraction = fraction;
    const std::optional<double> key = target();
    updateAccessibility();
    update();
    // A run is keyed on the target: the same target (1.2 then 1.5 both give 1) starts no new run.
    if (m_hasRun && key == m_key)
        return;
    restart();
}

void SmoothProgressRow::updateIndeterminateTimer()
{
    // The sweeping bar only runs while it can be seen.
    const bool sweep = !target() && m_isActive && isVisible() && !AccessibilitySettings::shared().reduceMotion();
    if (sweep && !m_indeterminateTimer->isActive())
        m_indeterminateTimer->start();
    else if (!sweep)
        m_indeterminateTimer->stop();
}

void SmoothProgressRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateIndeterminateTimer();
}

void SmoothProgressRow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateIndeterminateTimer();
}

// A run in progress keeps the start time it read from the former clock, so change the clock before
// the run that it should drive.
void SmoothProgressRow::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

std::optional<double> SmoothProgressRow::target() const
{
    // Rejecting NaN also keeps the comparison with m_key sound, since NaN never equals itself.
    if (!m_fraction || !std::isfinite(*m_fraction))
        return std::nullopt;
    return std::clamp(*m_fraction, 0.0, 1.0);
}

bool SmoothProgressRow::isEasing() const
{
    return m_timer->isActive();
}

// Begins showing the current target, replacing any run in progress. It must come after m_fraction
// is set, and it records the target in m_key so that setFraction() can tell a repeat from a
// change.
void SmoothProgressRow::restart()
{
    m_hasRun = true;
    m_timer->stop();
    m_key = target();
    updateIndeterminateTimer();

    if (!m_key) {
        m_displayed = 0;
        // The next known fraction counts as a first value again, so a jump from unknown to 1 shows
        // a full bar at once.
        m_initialized = false;
        update();
        return;
    }
    const double goal = *m_key;
    if (!m_initialized) {
        m_initialized = true;
        if (goal == 1.0) {
            m_displayed = 1.0;
            update();
            return;
        }
    }
    // Past this point the rise is greater than 0, which the duration and the division in step()
    // rely on.
    if (AccessibilitySettings::shared().reduceMotion() || goal <= m_displayed) {
        m_displayed = goal;
        update();
        return;
    }
    // Starting from the shown value, not the former goal, avoids a jump when a new target arrives
    // in the middle of a run.
    m_start = m_displayed;
    m_startTime = m_clock();
    m_rise = goal - m_start;
    // Going from 0.2 to 0.7 takes 0.9 s; a rise of 0.05 would take 0.09 s and is stretched to 0.22
    // s.
    m_duration = std::max(1.8 * m_rise, 0.22);
    m_runTarget = goal;
    // The timer has to start before step(), which does nothing while it is inactive.
    m_timer->start();
    step();
}

void SmoothProgressRow::step()
{
    if (!m_timer->isActive())
        return;
    const double p = std::min((m_clock() - m_startTime) / m_duration, 1.0);
    // A clock that runs backwards holds the bar at its start, and the outer limit stops rounding
    // from carrying it past the goal.
    m_displayed = std::min(m_start + m_rise * std::max(p, 0.0), m_runTarget);
    update();
    if (p >= 1.0)
        m_timer->stop();
}

QString SmoothProgressRow::trailingText() const
{
    // The small addition undoes floating-point loss: 0.29 * 100 comes out just below 29 and would
    // otherwise show as 28%.
    if (target())
        return QString::number(static_cast<int>(std::floor(std::clamp(m_displayed, 0.0, 1.0) * 100.0 + 1e-9))) +
               QLatin1Char('%');
    return m_unknownLabel;
}

std::optional<int> SmoothProgressRow::accessibilityPercent() const
{
    if (const auto t = target())
        return static_cast<int>(*t * 100.0);
    return std::nullopt;
}

QString SmoothProgressRow::accessibilityValue() const
{
    if (const auto percent = accessibilityPercent())
        return QString::number(*percent) + QStringLiteral(" percent");
    // An empty label leaves the trailing text blank, but a listener still needs to hear something.
    return m_unknownLabel.isEmpty() ? QStringLiteral("In progress") : m_unknownLabel;
}

void SmoothProgressRow::updateAccessibility()
{
    // The widget's own name and description announce their changes; the element reads them from the row.
    setAccessibleName(m_title);
    const std::optional<int> percent = accessibilityPercent();
    setAccessibleDescription(percent ? QString() : accessibilityValue());
    // Only a change of the whole percentage is announced: 0.501 followed by 0.507 stays at 50 and
    // sends no event. The number is stored even while no assistive technology is active.
    if (percent != m_announcedPercent) {
        m_announcedPercent = percent;
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, percent ? QVariant(*percent) : QVariant());
            QAccessible::updateAccessibility(&event);
        }
    }
}

QSize SmoothProgressRow::sizeHint() const
{
    const QFontMetrics fm(Theme::font(TextStyle::caption, QFont::Medium));
    return {200, fm.height() + kSpacing + kBarHeight};
}

QSize SmoothProgressRow::minimumSizeHint() const
{
    return {60, sizeHint().height()};
}

void SmoothProgressRow::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::shared();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = Theme::font(TextStyle::caption, QFont::Medium);
    const QFontMetrics fm(font);
    p.setFont(font);
    const QRect header(0, 0, width(), fm.height());
    const QString trailing = trailingText();
    // The extra 8 pixels keep the elided title clear of the trailing text.
    const int trailingWidth = trailing.isEmpty() ? 0 : fm.horizontalAdvance(trailing) + 8;
    p.setPen(theme.primary());
    p.drawText(header.adjusted(0, 0, -trailingWidth, 0), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(m_title, Qt::ElideRight, qMax(0, width() - trailingWidth)));
    if (!trailing.isEmpty()) {
        p.setPen(theme.secondaryText());
        p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, trailing);
    }

    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With a font height of
    // 15 the bar spans 24 to 30, which is just the height sizeHint() asks for.
    const QRectF bar(0, header.bottom() + 1 + kSpacing, width(), kBarHeight);
    const qreal r = kBarHeight / 2.0;
    auto capsule = [&](const QRectF& rect, const QColor& color) {
        if (rect.width() <= 0)
            return;
        QPainterPath path;
        // A fill narrower than the bar's height gets a smaller horizontal radius, such as 2 for a
        // width of 4, so its two ends do not overlap.
        path.addRoundedRect(rect, qMin(r, rect.width() / 2), r);
        p.fillPath(path, color);
    };
    capsule(bar, theme.primary(0.1));
    if (target()) {
        capsule(QRectF(bar.topLeft(), QSizeF(bar.width() * std::max(0.0, m_displayed), bar.height())), theme.primary());
    } else if (m_isActive) {
        // Indeterminate: a third of the bar sweeping across (standing still under Reduce Motion).
        const qreal segment = bar.width() * 0.3;
        qreal phase = 0.35;
        if (!AccessibilitySettings::shared().reduceMotion()) {
            const double t = std::fmod(m_clock(), 1.4) / 1.4;
            phase = t;
        }
        // For a bar 200 wide the segment is 60 and x runs from -60 to 200. It is out of sight at
        // both ends, so the restart every 1.4 s does not show.
        const qreal x = bar.left() - segment + (bar.width() + segment) * phase;
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(bar, r, r);
        // Without the clip the segment would be drawn outside the track's rounded ends.
        p.setClipPath(clip);
        capsule(QRectF(x, bar.top(), segment, bar.height()), theme.primary());
        p.restore();
    }
}
