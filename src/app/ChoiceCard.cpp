/*
 * Draws a button as a selectable card and works out its height from the width it is given. The
 * measuring methods and paintLabel() repeat the same arithmetic with the same constants and fonts,
 * so a change to a gap or a font on one side must be made on the other, or texts will be clipped
 * or leave empty space. m_selected holds the choice: a click merely runs the action, and the card
 * changes when the owner calls setSelected().
 */
#include "app/ChoiceCard.h"

#include <QtMath>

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
    // A height that follows the width (a fixed one would keep the one-line height).
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCheckable(true);
    setChecked(selected);
    // The button's own text is empty, since the texts are painted by hand, so the name for
    // assistive technology has to be set explicitly.
    setAccessibleName(subtitle ? title + QStringLiteral(", ") + *subtitle : title);
    if (badge)
        setAccessibleDescription(QStringLiteral("Premium quality"));
    // A checkable button toggles itself before clicked is emitted. The toggle is undone before the
    // action runs, so a setSelected() call made by the action is the last word.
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
    // Painting depends on m_selected, and setChecked() does nothing when the checked state already
    // matches, so the repaint is requested here.
    update();
}

qreal ChoiceCard::reservedWidth() const
{
    // Without a badge this is 13 + 18 + 12 + 13 = 56. A badge adds a gap of 12 and its capsule:
    // the text, a 10 wide icon, 3 between them and 14 of side padding. A badge text 40 wide
    // therefore gives 56 + 12 + 67 = 135.
    qreal used = kPadding + kRadio + kSpacing + kPadding;
    if (m_badge)
        used += kSpacing + QFontMetricsF(badgeFont()).horizontalAdvance(*m_badge) + 10 + 3 + 14;
    return used;
}

qreal ChoiceCard::textWidth(qreal labelWidth) const
{
    // The floor of 1 keeps the wrapping box valid when the card is narrower than its fixed parts:
    // a label 50 wide without a badge would otherwise give -6.
    return qMax<qreal>(1, labelWidth - reservedWidth());
}

qreal ChoiceCard::textHeight(qreal width) const
{
    const QFontMetricsF title(Theme::font(TextStyle::callout, QFont::Medium));
    // The height is practically unlimited, so the width alone decides where lines break.
    const QRectF box(0, 0, width, 1e6);
    qreal height = title.boundingRect(box, Qt::TextWordWrap, m_title).height();
    if (m_subtitle) {
        const QFontMetricsF caption(Theme::font(TextStyle::caption));
        height += 3 + caption.boundingRect(box, Qt::TextWordWrap, *m_subtitle).height();
    }
    return height;
}

QSize ChoiceCard::labelSizeHint() const
{
    const QFontMetricsF title(Theme::font(TextStyle::callout, QFont::Medium));
    const QFontMetricsF caption(Theme::font(TextStyle::caption));
    qreal width = title.horizontalAdvance(m_title);
    if (m_subtitle)
        width = qMax(width, caption.horizontalAdvance(*m_subtitle));
    // The texts on one line each, with a pixel to spare so that rounding never wraps them.
    const int texts = qCeil(width) + 1;
    // The mark starts 2 below the padding and is 18 high, so the content is at least 20 high and
    // the label at least 20 + 26 = 46.
    return {qCeil(reservedWidth()) + texts, qCeil(qMax<qreal>(kRadio + 2, textHeight(texts))) + 2 * kPadding};
}

int ChoiceCard::heightForWidth(int width) const
{
    // The margins around the label area are what sizeHint adds to the label's own size.
    const QSize label = labelSizeHint();
    const QSize whole = sizeHint();
    // With margins of 20 in total, a card 320 wide has a label of 300, which leaves 300 - 56 = 244
    // for the texts when there is no badge.
    const int labelWidth = width - (whole.width() - label.width());
    const qreal texts = textHeight(textWidth(labelWidth));
    return qCeil(qMax<qreal>(kRadio + 2, texts)) + 2 * kPadding + (whole.height() - label.height());
}

QSize ChoiceCard::minimumSizeHint() const
{
    // Narrow enough for any panel; the texts wrap.
    const QSize whole = sizeHint();
    // Margins aside, the limit is 26 + 18 + 12 + 80 = 136. qMin lets a card with very short texts
    // stay at its smaller natural width.
    return {qMin(whole.width(), (whole.width() - labelSizeHint().width()) + kPadding * 2 + kRadio + kSpacing + 80),
            whole.height()};
}

void ChoiceCard::paintLabel(QPainter& p, const QRectF& area, const QColor&)
{
    const Theme& theme = Theme::shared();
    const QRectF inner = area.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Radio mark.
    const QRectF ring(inner.left(), inner.top() + 2, kRadio, kRadio);
    p.setPen(QPen(theme.primary(m_selected ? 1.0 : 0.48), 1.5));
    p.setBrush(Qt::NoBrush);
    // Insetting by half the 1.5 pen width keeps the whole stroke inside the 18 by 18 box.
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
        // This must stay equal to the badge share in reservedWidth(), less the gap of 12, or the
        // measured wrapping will differ from the painted one.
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
        // The text starts after 7 of padding, the icon and the gap of 3; the extra pixel of width
        // guards against clipping by rounding.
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
    const qreal width = qMax<qreal>(1, textRight - x);
    const QRectF titleBox =
        titleMetrics.boundingRect(QRectF(x, inner.top(), width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, m_title);
    p.drawText(QRectF(x, inner.top(), width, titleBox.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               m_title);
    if (m_subtitle) {
        const QFont captionFont = Theme::font(TextStyle::caption);
        const QFontMetricsF captionMetrics(captionFont);
        p.setFont(captionFont);
        p.setPen(theme.secondaryText());
        const qreal top = inner.top() + titleBox.height() + 3;
        // The box may run into the bottom padding and is never lower than one caption line, so
        // small rounding differences do not cut the last line.
        p.drawText(QRectF(x, top, width, qMax<qreal>(captionMetrics.height(), inner.bottom() - top + kPadding)),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, *m_subtitle);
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
    // The half-pixel inset puts the 1 wide line on pixel centres, which keeps it sharp and within
    // the block.
    p.drawRoundedRect(blockRect().adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
}
