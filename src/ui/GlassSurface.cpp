/*
 * Paints a rounded card inside a widget whose content margins leave room for the shadow. The look
 * is worked out again at each paint from the settings and the theme, so a settings change needs
 * just a repaint. Layout and painting both take the card from contentsRect(), which keeps child
 * widgets and the painted shape aligned.
 */
#include "ui/GlassSurface.h"

#include "ui/AccessibilitySettings.h"
#include "ui/ShadowCache.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

GlassSurface::GlassSurface(qreal cornerRadius, bool prominent, std::optional<QColor> tint, bool interactive,
                           QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius), m_prominent(prominent), m_tint(std::move(tint)),
      m_interactive(interactive)
{
    const QMargins m = shadowMargins();
    setContentsMargins(m);
    connect(&AccessibilitySettings::shared(), &AccessibilitySettings::changed, this, qOverload<>(&QWidget::update));
}

QMargins GlassSurface::shadowMargins() const
{
    // The bottom is widest because the shadow is drawn lower: the prominent card has 12 below
    // against 4 above, for a shadow offset of 6.
    return m_prominent ? QMargins(8, 4, 8, 12) : QMargins(6, 3, 6, 8);
}

looks::GlassSurfaceLook GlassSurface::currentLook() const
{
    const AccessibilitySettings& a11y = AccessibilitySettings::shared();
    return looks::glassSurface(m_prominent, m_tint, a11y.reduceTransparency(), a11y.increaseContrast(),
                               Theme::shared().isDark());
}

QRectF GlassSurface::cardRect() const
{
    return QRectF(contentsRect());
}

void GlassSurface::paintEvent(QPaintEvent*)
{
    const bool dark = Theme::shared().isDark();
    const looks::GlassSurfaceLook look = currentLook();
    const QRectF card = cardRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (look.hasShadow) {
        const QImage shadow = shadows::roundedRect(card.size(), m_cornerRadius, look.shadowBlur, devicePixelRatioF());
        if (!shadow.isNull()) {
            const int m = shadows::margin(look.shadowBlur);
            p.save();
            p.setOpacity(look.shadowOpacity);
            // The image has a margin of m around the card's shape, so its origin moves left and up
            // by m, then down by the offset.
            p.drawImage(card.topLeft() + QPointF(-m, -m + look.shadowOffsetY), shadow);
            p.restore();
        }
    }
    QPainterPath path;
    path.addRoundedRect(card, m_cornerRadius, m_cornerRadius);
    p.fillPath(path, look.fill);
    if (look.tint)
        p.fillPath(path, *look.tint);
    // A one-pixel pen is centred on its path, so the half-pixel inset keeps the whole stroke
    // within the card. The radius shrinks by the same half, 14 to 13.5, to stay concentric with
    // the fill.
    const QRectF edge = card.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal inner = qMax(0.0, m_cornerRadius - 0.5);
    if (look.kind == looks::GlassSurfaceLook::Kind::opaque) {
        p.setPen(QPen(Theme::primary(dark, look.borderOpacity), 1.0));
    } else {
        QLinearGradient gradient(card.topLeft(), card.bottomRight());
        gradient.setColorAt(0.0, look.gradientStart);
        gradient.setColorAt(0.5, look.gradientMiddle);
        gradient.setColorAt(1.0, look.gradientEnd);
        p.setPen(QPen(QBrush(gradient), 1.0));
    }
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(edge, inner, inner);
}
