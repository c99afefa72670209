#include "ui/QuietSurface.h"

#include "ui/AccessibilitySettings.h"
#include "ui/AnimatedValue.h"
#include "ui/Looks.h"
#include "ui/ShadowCache.h"
#include "ui/Theme.h"

#include <QEnterEvent>
#include <QLayout>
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

// How far the shadow's image reaches beyond the card on every side: the resting one, and for a card that
// lifts also the hovered one.
int shadowReach(bool lifts)
{
    constexpr qreal kHoveredBlur = 10;
    constexpr qreal kHoveredOffsetY = 5;
    const int resting = restingShadowReach();
    return lifts ? qMax(resting, shadows::margin(kHoveredBlur) + static_cast<int>(kHoveredOffsetY)) : resting;
}

// A widget that only holds `child`, with nothing around it: its layout has that one item and no margins.
bool wrapsOnly(const QWidget* wrapper, const QWidget* child)
{
    const QLayout* layout = wrapper->layout();
    return layout && layout->count() == 1 && layout->itemAt(0)->widget() == child &&
           layout->contentsMargins().isNull() && wrapper->contentsMargins().isNull();
}

// Paints a card's shadow around it, from under the card; it takes no input and no room in any layout.
class QuietShadow : public QWidget {
public:
    QuietShadow(QuietSurface* card, QWidget* host) : QWidget(host), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_card || !parentWidget())
            return;
        QPainter p(this);
        const QRectF card = m_card->cardRect().translated(m_card->mapTo(parentWidget(), QPoint()) - pos());
        paintQuietShadow(p, card, m_card->cornerRadius(), m_card->hoverProgress());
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
        if (m_shadow)
            m_shadow->update();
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
    dropShadow();
}

QMargins QuietSurface::shadowMargins() const
{
    // A card that lifts rises by two pixels at most: that room stays inside the widget, above the card.
    return m_liftOnHover ? QMargins(0, 2, 0, 0) : QMargins();
}

bool QuietSurface::event(QEvent* event)
{
    // Read first: a deferred delete ends with this object gone.
    const QEvent::Type type = event->type();
    const bool handled = QWidget::event(event);
    if (type != QEvent::DeferredDelete)
        followWidget(type);
    return handled;
}

bool QuietSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != this)
        followWidget(event->type());
    return QWidget::eventFilter(watched, event);
}

void QuietSurface::followWidget(QEvent::Type type)
{
    switch (type) {
    case QEvent::Hide:
        // Only hidden here: hiding also happens while a window and its children are being destroyed,
        // when no widget may be made or deleted.
        if (m_shadow)
            m_shadow->hide();
        break;
    case QEvent::ParentChange:
    case QEvent::LayoutRequest: // a wrapper may hold more than the card now, or only the card
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    default:
        break;
    }
}

void QuietSurface::dropShadow()
{
    for (const QPointer<QWidget>& wrapper : std::as_const(m_wrappers)) {
        if (wrapper)
            wrapper->removeEventFilter(this);
    }
    if (m_host)
        m_host->removeEventFilter(this);
    m_wrappers.clear();
    m_host = nullptr;
    delete m_shadow.data();
}

void QuietSurface::placeShadow()
{
    if (!parentWidget()) {
        dropShadow();
        return;
    }
    // Climb out of wrappers that hold nothing but the card. Each is watched: when one moves, the card
    // moves in the companion's parent without being told.
    QList<QPointer<QWidget>> wrappers;
    QWidget* child = this;
    QWidget* host = parentWidget();
    while (host->parentWidget() && !host->isWindow() && wrapsOnly(host, child)) {
        wrappers.append(host);
        child = host;
        host = host->parentWidget();
    }
    if (!m_shadow || m_shadow->parentWidget() != host || wrappers != m_wrappers) {
        dropShadow();
        m_wrappers = wrappers;
        for (const QPointer<QWidget>& wrapper : std::as_const(m_wrappers))
            wrapper->installEventFilter(this);
        // The parent is watched too: its layout may come to hold only the card (then the companion moves up).
        m_host = host;
        host->installEventFilter(this);
        m_shadow = new QuietShadow(this, host);
    }
    const int reach = shadowReach(m_liftOnHover);
    m_shadow->setGeometry(QRect(mapTo(host, QPoint()), size()).adjusted(-reach, -reach, reach, reach));
    const QObjectList& stack = host->children();
    const qsizetype above = stack.indexOf(child);
    if (above <= 0 || stack.at(above - 1) != m_shadow)
        m_shadow->stackUnder(child);
    m_shadow->setVisible(isVisibleTo(host));
}

void QuietSurface::applyMargins()
{
    const QMargins base = shadowMargins();
    const int lift = qRound(-currentLook().liftOffsetY);
    setContentsMargins(base.left(), base.top() - lift, base.right(), base.bottom() + lift);
}

qreal QuietSurface::hoverProgress() const
{
    return m_hover->value();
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
