#include "app/ChoiceCard.h"

#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 13;
constexpr int kRadio = 18;
constexpr int kSpacing = 12;

QFont badgeFont()
{
    return Theme::systemFont(9, QFont::Bold);
}

} // namespace

ChoiceCard::ChoiceCard(const QString& title, const std::optional<QString>& subtitle,
                       const std::optional<QString>& badge, bool selected, std::function<void()> action,
                       QWidget* parent)
    : SecondaryButton(QString(), 0, 0, parent), m_title(title), m_subtitle(subtitle), m_badge(badge),
      m_selected(selected), m_action(std::move(action))
{
    setFullWidth(true);
    setCheckable(true);
    setChecked(selected);
    setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
    if (badge)
        setAccessibleDescription(QStringLiteral("Premium quality"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The card shows the model's choice, not its own toggle.
        setChecked(m_selected);
        if (m_action)
            m_action();
    });
}

void ChoiceCard::setSelected(bool selected)
{
    m_selected = selected;
    setChecked(selected);
    update();
}

QSize ChoiceCard::labelSizeHint() const
{
    const QFontMetrics title(Theme::font(TextStyle::callout, QFont::Medium));
    const QFontMetrics caption(Theme::font(TextStyle::caption));
    int textWidth = title.horizontalAdvance(m_title);
    int textHeight = title.height();
    if (m_subtitle) {
        textWidth = qMax(textWidth, caption.horizontalAdvance(*m_subtitle));
        textHeight += 3 + caption.height();
    }
    int width = kPadding + kRadio + kSpacing + textWidth + kPadding;
    if (m_badge)
        width += kSpacing + QFontMetrics(badgeFont()).horizontalAdvance(*m_badge) + 14 + 12;
    return {width, qMax(kRadio + 2, textHeight) + 2 * kPadding};
}

void ChoiceCard::paintLabel(QPainter& p, const QRectF& area, const QColor&)
{
    const Theme& theme = Theme::shared();
    const QRectF inner = area.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Radio mark.
    const QRectF ring(inner.left(), inner.top() + 2, kRadio, kRadio);
    p.setPen(QPen(theme.primary(m_selected ? 1.0 : 0.48), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.primary());
        p.drawEllipse(QRectF(ring.center() - QPointF(4.5, 4.5), QSizeF(9, 9)));
    }
    // Badge at the trailing edge.
    qreal textRight = inner.right();
    if (m_badge) {
        const QFont font = badgeFont();
        const QFontMetricsF fm(font);
        const qreal iconSide = 10;
        const qreal w = fm.horizontalAdvance(*m_badge) + iconSide + 3 + 14;
        const qreal h = fm.height() + 10;
        const QRectF capsule(inner.right() - w, inner.top(), w, h);
        QPainterPath path;
        path.addRoundedRect(capsule, h / 2, h / 2);
        p.fillPath(path, theme.blue(0.1));
        p.setPen(theme.blue());
        p.setFont(symbols::font(iconSide / 1.2));
        p.drawText(QRectF(capsule.left() + 7, capsule.top(), iconSide, h), Qt::AlignCenter,
                   symbols::glyph(QStringLiteral("sparkles")));
        p.setFont(font);
        p.drawText(QRectF(capsule.left() + 7 + iconSide + 3, capsule.top(), fm.horizontalAdvance(*m_badge) + 1, h),
                   Qt::AlignVCenter | Qt::AlignLeft, *m_badge);
        textRight = capsule.left() - kSpacing;
    }
    // Title and subtitle.
    const qreal x = ring.right() + kSpacing;
    const QFont titleFont = Theme::font(TextStyle::callout, QFont::Medium);
    const QFontMetricsF titleMetrics(titleFont);
    p.setFont(titleFont);
    p.setPen(theme.primary());
    const qreal width = qMax<qreal>(0, textRight - x);
    p.drawText(QRectF(x, inner.top(), width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               titleMetrics.elidedText(m_title, Qt::ElideRight, width));
    if (m_subtitle) {
        const QFont captionFont = Theme::font(TextStyle::caption);
        const QFontMetricsF captionMetrics(captionFont);
        p.setFont(captionFont);
        p.setPen(theme.secondaryText());
        p.drawText(QRectF(x, inner.top() + titleMetrics.height() + 3, width, captionMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, captionMetrics.elidedText(*m_subtitle, Qt::ElideRight, width));
    }
}

void ChoiceCard::paintEvent(QPaintEvent* event)
{
    SecondaryButton::paintEvent(event);
    if (!m_selected)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentLook().opacity);
    p.setPen(QPen(Theme::shared().primary(0.4), 1.0));
    p.drawRoundedRect(blockRect().adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
}
