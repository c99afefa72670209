/*
 * Paints a round badge whose scale and opacity both follow one progress value. reveal() starts
 * from reset() and then either jumps to the end or starts a one-shot delay; when that runs out the
 * spring animation starts, and each of its values is stored and repainted.
 */
#include "views/downloads/CompletionMark.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "views/downloads/ByteProgress.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The easing curve passes progress as a fraction of the duration, while spring() is fed seconds:
// half-way gives kSpringMs / 2000.
qreal springCurve(qreal progress)
{
    return completionmark::spring(progress * completionmark::kSpringMs / 1000.0);
}

} // namespace

CompletionMark::CompletionMark(QWidget* parent)
    : QWidget(parent), m_delay(new QTimer(this)), m_spring(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("completionMark"));
    setAccessibleName(QStringLiteral("Completed"));
    setFixedSize(18, 18);
    m_delay->setSingleShot(true);
    m_delay->setInterval(completionmark::kRevealDelayMs);
    QEasingCurve curve;
    curve.setCustomType(springCurve);
    m_spring->setEasingCurve(curve);
    m_spring->setDuration(completionmark::kSpringMs);
    m_spring->setStartValue(0.0);
    m_spring->setEndValue(1.0);
    connect(m_spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    connect(m_spring, &QVariantAnimation::finished, this, [this] {
        // Pins the end at exactly 1, whatever value the custom curve gives last.
        m_progress = 1;
        update();
    });
    connect(m_delay, &QTimer::timeout, this, [this] {
        m_revealed = true;
        m_spring->start();
    });
}

void CompletionMark::reveal(const std::optional<QDateTime>& completedAt, const QDateTime& now)
{
    reset();
    if (completionmark::revealsAtOnce(completedAt, now, AccessibilitySettings::shared().reduceMotion())) {
        m_revealed = true;
        m_progress = 1;
        update();
        return;
    }
    m_delay->start();
}

void CompletionMark::reset()
{
    // Both sources are stopped before the progress is cleared, so no late tick can write over the
    // 0.
    m_delay->stop();
    m_spring->stop();
    m_revealed = false;
    m_progress = 0;
    update();
}

double CompletionMark::scale() const
{
    if (AccessibilitySettings::shared().reduceMotion())
        return 1;
    // Progress 0.5 gives 0.825; an overshoot to 1.1 gives 1.035.
    return 0.65 + 0.35 * m_progress;
}

double CompletionMark::opacity() const
{
    if (AccessibilitySettings::shared().reduceMotion())
        return 1;
    // Clamped because the spring can pass 1, which is no valid opacity.
    return qBound(0.0, m_progress, 1.0);
}

bool CompletionMark::isAnimating() const
{
    // The delay counts as animating, though isRevealed() is still false then.
    return m_delay->isActive() || m_spring->state() == QAbstractAnimation::Running;
}

void CompletionMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity());
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre and back, so the badge grows from its middle and not from its
    // top left corner.
    p.translate(centre);
    p.scale(scale(), scale());
    p.translate(-centre);
    const Theme& theme = Theme::shared();
    const QRectF circle = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(theme.primary());
    p.drawEllipse(circle);
    p.setPen(QPen(theme.controlBackground(), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by half the pen width, so the 2 px ring ends at the circle's edge.
    p.drawEllipse(circle.adjusted(1, 1, -1, -1));
    p.setPen(theme.controlBackground());
    p.setFont(symbols::font(9, QFont::Bold));
    p.drawText(circle, Qt::AlignCenter, symbols::glyph(QStringLiteral("checkmark")));
}
