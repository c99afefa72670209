#include "ui/QuietSurface.h"

#include "ui/AccessibilitySettings.h"
#include "ui/AnimatedValue.h"
#include "ui/ShadowCache.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

void paintQuietCard(QPainter& p, const QRectF& card, qreal radius, const looks::QuietSurfaceLook& look, qreal hover,
                    bool dark)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Two cached shadows (resting and hovered) cross-fade while the hover state animates.
    struct Layer {
        qreal blur;
        qreal offsetY;
        qreal opacity;
    };
    const Layer layers[] = {{3, 1, 0.015 * (1.0 - hover)}, {10, 5, 0.055 * hover}};
    for (const Layer& layer : layers) {
        if (layer.opacity <= 0.0005)
            continue;
        const QImage shadow = shadows::roundedRect(card.size(), radius, layer.blur, dpr);
        if (shadow.isNull())
            continue;
        const int m = shadows::margin(layer.blur);
        p.save();
        p.setOpacity(p.opacity() * layer.opacity);
        p.drawImage(card.topLeft() + QPointF(-m, -m + layer.offsetY), shadow);
        p.restore();
    }
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, Theme::controlBackground(dark));
    QPen pen(Theme::primary(dark, look.borderOpacity), 1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal inner = qMax(0.0, radius - 0.5);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
}

QuietSurface::QuietSurface(qreal cornerRadius, bool liftOnHover, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_liftOnHover(liftOnHover), m_hover(new AnimatedValue(this))
{
    connect(m_hover, &AnimatedValue::valueChanged, this, [this] {
        applyMargins();
        update();
    });
    connect(&AccessibilitySettings::shared(), &AccessibilitySettings::changed, this, [this] {
        applyMargins();
        update();
    });
    applyMargins();
}

void QuietSurface::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
}

void QuietSurface::setLiftOnHover(bool lift)
{
    m_liftOnHover = lift;
    if (!lift)
        setHovered(false);
    applyMargins();
    update();
}

QMargins QuietSurface::shadowMargins() const
{
    // Room for the hovered shadow and the two-pixel lift when the card follows the pointer; for the
    // faint resting shadow otherwise.
    return m_liftOnHover ? QMargins(8, 4, 8, 12) : QMargins(3, 2, 3, 4);
}

void QuietSurface::applyMargins()
{
    const QMargins base = shadowMargins();
    const int lift = qRound(-currentLook().liftOffsetY);
    setContentsMargins(base.left(), base.top() - lift, base.right(), base.bottom() + lift);
}

looks::QuietSurfaceLook QuietSurface::currentLook() const
{
    const AccessibilitySettings& a11y = AccessibilitySettings::shared();
    return looks::quietSurface(m_hover->value(), m_liftOnHover, a11y.reduceMotion(), a11y.increaseContrast());
}

QRectF QuietSurface::cardRect() const
{
    const QMargins base = shadowMargins();
    return QRectF(rect())
        .adjusted(base.left(), base.top(), -base.right(), -base.bottom())
        .translated(0, currentLook().liftOffsetY);
}

void QuietSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const qreal hover = m_liftOnHover ? m_hover->value() : 0.0;
    paintQuietCard(p, cardRect(), m_cornerRadius, currentLook(), hover, Theme::shared().isDark());
}

void QuietSurface::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void QuietSurface::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void QuietSurface::setHovered(bool hovered)
{
    // Without the lift the pointer is ignored: border, shadow and position never change.
    if (!m_liftOnHover)
        hovered = false;
    m_hovered = hovered;
    m_hover->animateTo(hovered ? 1.0 : 0.0, AccessibilitySettings::shared().animationDuration(looks::kCardAnimationMs));
}
