/*
 * Draws a single glyph of the symbol font in a colour taken from the theme or set by the caller.
 * The setters only store a value and ask for a repaint; name, weight and tone are resolved in
 * paintEvent(), so a repaint picks up the theme's current colours.
 */
#include "ui/SymbolView.h"

#include "ui/Decoration.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QPainter>

SymbolView::SymbolView(const QString& name, qreal pointSize, QWidget* parent)
    : QWidget(parent), m_name(name), m_pointSize(pointSize)
{
    decoration::hideFromAccessibility(this);
    // Clicks pass through to the widget beneath, so a symbol lying on a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& name)
{
    m_name = name;
    update();
}

void SymbolView::setWeight(QFont::Weight weight)
{
    m_weight = weight;
    update();
}

// Tone::custom needs a colour from setColor(), because m_color starts out invalid.
void SymbolView::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void SymbolView::setColor(const QColor& color)
{
    m_tone = Tone::custom;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    // The same factor as in symbols::font(): size 13 gives a 16 pixel square.
    const int side = qRound(m_pointSize * 1.2);
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*)
{
    const Theme& theme = Theme::shared();
    QColor color;
    switch (m_tone) {
    case Tone::primary:
        color = theme.primary();
        break;
    case Tone::secondary:
        color = theme.secondaryText();
        break;
    case Tone::tertiary:
        color = theme.tertiaryText();
        break;
    case Tone::custom:
        color = m_color;
        break;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRect area = rect();
    // Fit the glyph into the area when the frame is smaller than the natural size.
    qreal size = m_pointSize;
    // Dividing by 1.2 cancels the factor in symbols::font(), so a 12 x 12 frame gets a 12 pixel
    // glyph.
    if (area.height() < qRound(m_pointSize * 1.2))
        size = qMin(area.width(), area.height()) / 1.2;
    p.setFont(symbols::font(size, m_weight));
    p.setPen(color);
    p.drawText(area, Qt::AlignCenter, symbols::glyph(m_name));
}
