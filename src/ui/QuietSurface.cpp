#include "ui/QuietSurface.h"

#include "ui/AccessibilitySettings.h"
#include "ui/AnimatedValue.h"
#include "ui/ShadowCache.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The blur and offset of the resting shadow; its image reaches this far beyond the card on every side.
constexpr qreal kRestingBlur = 3;
constexpr qreal kRestingOffsetY = 1;
int restingShadowReach()
{
    return shadows::margin(kRestingBlur) + static_cast<int>(kRestingOffsetY);
}

void paintQuietShadow(QPainter& p, const QRectF& card, qreal radius, qreal hover)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Two cached shadows (resting and hovered) cross-fade while the hover state animates.
    struct Layer {
        qreal blur;
        qreal offsetY;
        qreal opacity;
    };
    const Layer layers[] = {{kRestingBlur, kRestingOffsetY, 0.015 * (1.0 - hover)}, {10, 5, 0.055 * hover}};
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
}

void paintQuietFill(QPainter& p, const QRectF& card, qreal radius, const looks::QuietSurfaceLook& look, bool dark)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);
    p.fillPath(path, Theme::controlBackground(dark));
    QPen pen(Theme::primary(dark, look.borderOpacity), 1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal inner = qMax(0.0, radius - 0.5);
    p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), inner, inner);
}

// Paints a resting card's shadow around it, from under the card; it takes no input and no room in any
// layout.
class QuietShadow : public QWidget {
public:
    explicit QuietShadow(QuietSurface* card) : QWidget(card->parentWidget()), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_card)
            return;
        QPainter p(this);
        const int reach = restingShadowReach();
        paintQuietShadow(p, QRectF(reach, reach, width() - 2 * reach, height() - 2 * reach), m_card->cornerRadius(),
                         0.0);
    }

private:
    QPointer<QuietSurface> m_card;
};

} // namespace

void paintQuietCard(QPainter& p, const QRectF& card, qreal radius, const looks::QuietSurfaceLook& look, qreal hover,
                    bool dark)
{
    paintQuietShadow(p, card, radius, hover);
    paintQuietFill(p, card, radius, look, dark);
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
    placeShadow();
}

QuietSurface::~QuietSurface()
{
    delete m_shadow.data();
}

void QuietSurface::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    update();
    if (m_shadow)
        m_shadow->update();
}

void QuietSurface::setLiftOnHover(bool lift)
{
    m_liftOnHover = lift;
    if (!lift)
        setHovered(false);
    applyMargins();
    placeShadow();
    update();
}

QMargins QuietSurface::shadowMargins() const
{
    // Room for the hovered shadow and the two-pixel lift when the card follows the pointer; a resting
    // card's shadow lies outside the widget.
    return m_liftOnHover ? QMargins(8, 4, 8, 12) : QMargins();
}

bool QuietSurface::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        delete m_shadow.data();
        placeShadow();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    default:
        break;
    }
    return handled;
}

void QuietSurface::placeShadow()
{
    if (m_liftOnHover || !parentWidget()) {
        delete m_shadow.data();
        return;
    }
    if (!m_shadow)
        m_shadow = new QuietShadow(this);
    const int reach = restingShadowReach();
    m_shadow->setGeometry(geometry().adjusted(-reach, -reach, reach, reach));
    m_shadow->stackUnder(this);
    m_shadow->setVisible(!isHidden());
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
    const bool dark = Theme::shared().isDark();
    if (m_liftOnHover)
        paintQuietCard(p, cardRect(), m_cornerRadius, currentLook(), m_hover->value(), dark);
    else
        paintQuietFill(p, cardRect(), m_cornerRadius, currentLook(), dark);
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
