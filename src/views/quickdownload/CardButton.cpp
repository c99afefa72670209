/*
 * Measures and paints a button made of a symbol, a text and a trailing symbol, with gaps between
 * the parts. The setters store a value and ask for a new layout, a repaint or both, depending on
 * what the value affects. sizeHint() adds up the natural widths for the layout, and paintEvent()
 * measures the parts again against the width really given, shrinking only the text.
 */
#include "views/quickdownload/CardButton.h"

#include "ui/Symbols.h"
#include "views/quickdownload/CardPieces.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace quickcard {

CardButton::CardButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    // A mouse click leaves the keyboard focus where it was, so clicking does not bring up the
    // focus ring.
    setFocusPolicy(Qt::TabFocus);
    m_labelFont = cardFont(12, QFont::Medium);
}

void CardButton::setSymbol(const QString& name, int pixelSize, QFont::Weight weight)
{
    m_symbol = name;
    m_symbolSize = pixelSize;
    m_symbolWeight = weight;
    updateGeometry();
    update();
}

void CardButton::setTrailingSymbol(const QString& name, int pixelSize)
{
    m_trailing = name;
    m_trailingSize = pixelSize;
    updateGeometry();
    update();
}

void CardButton::setLabel(const QString& text, const QFont& labelFont)
{
    // Owners may set the same label on each refresh; returning here spares them a new layout and
    // repaint.
    if (m_label == text && m_labelFont == labelFont)
        return;
    m_label = text;
    m_labelFont = labelFont;
    updateGeometry();
    update();
}

void CardButton::setShape(Shape shape, const QColor& fill)
{
    m_shape = shape;
    m_fill = fill;
    update();
}

void CardButton::setForeground(const QColor& color)
{
    m_foreground = color;
    update();
}

void CardButton::setSymbolColor(const QColor& color)
{
    m_symbolColor = color;
    update();
}

void CardButton::setPadding(int horizontal)
{
    m_padding = horizontal;
    updateGeometry();
}

void CardButton::setSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
}

void CardButton::setLeading(bool leading)
{
    m_leading = leading;
    update();
}

// Turned off for a button whose surroundings already show the disabled state.
void CardButton::setDimWhenDisabled(bool dim)
{
    m_dimWhenDisabled = dim;
    update();
}

QSize CardButton::sizeHint() const
{
    int width = 2 * m_padding;
    int parts = 0;
    if (!m_symbol.isEmpty()) {
        width += QFontMetrics(symbols::font(m_symbolSize)).horizontalAdvance(symbols::glyph(m_symbol));
        ++parts;
    }
    if (!m_label.isEmpty()) {
        width += QFontMetrics(m_labelFont).horizontalAdvance(m_label);
        ++parts;
    }
    if (!m_trailing.isEmpty()) {
        width += QFontMetrics(symbols::font(m_trailingSize)).horizontalAdvance(symbols::glyph(m_trailing));
        ++parts;
    }
    // Gaps lie only between parts that are present: with padding 12, spacing 7 and parts of 12, 60
    // and 9, the width is 24 + 81 + 14 = 119, and 2 spare pixels make 121.
    width += std::max(parts - 1, 0) * m_spacing;
    return QSize(width + 2, 36);
}

QSize CardButton::minimumSizeHint() const
{
    // Lets a layout squeeze a long label: with padding 12 the minimum is 64, while a button whose
    // natural width is 50 keeps 50.
    return QSize(std::min(sizeHint().width(), 2 * m_padding + 40), 23);
}

void CardButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The opacity is set before anything is drawn, so it covers fill, ring, symbols and text
    // alike.
    if (!isEnabled() && m_dimWhenDisabled)
        p.setOpacity(0.4);
    else if (isDown())
        p.setOpacity(0.75);
    const QRectF r = QRectF(rect());
    if (m_shape != Shape::none && m_fill.isValid()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        if (m_shape == Shape::circle) {
            const qreal d = std::min(r.width(), r.height());
            p.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
        } else {
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(white(0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2 - 1, r.height() / 2 - 1);
    }

    const QFont symbolFont = [&] {
        QFont f = symbols::font(m_symbolSize, m_symbolWeight);
        return f;
    }();
    const QString glyph = symbols::glyph(m_symbol);
    const QString trailingGlyph = symbols::glyph(m_trailing);
    const int symbolWidth = glyph.isEmpty() ? 0 : QFontMetrics(symbolFont).horizontalAdvance(glyph);
    const int trailingWidth =
        trailingGlyph.isEmpty() ? 0 : QFontMetrics(symbols::font(m_trailingSize)).horizontalAdvance(trailingGlyph);
    const int available = width() - 2 * m_padding;
    int textWidth = m_label.isEmpty() ? 0 : QFontMetrics(m_labelFont).horizontalAdvance(m_label);
    const int fixed =
        symbolWidth + trailingWidth + ((glyph.isEmpty() ? 0 : 1) + (trailingGlyph.isEmpty() ? 0 : 1)) * m_spacing;
    // Only the text gives way: at width 188 with padding 12, 164 remain; symbols of 14 and 9 with
    // two gaps of 7 take 37, so the text gets at most 127, and never less than 0.
    textWidth = std::max(std::min(textWidth, available - fixed), 0);
    // Without a text the gap after the symbol is taken off again, or the symbol would sit left of
    // centre: 12 wide in a 23-pixel button gives 19 - 7 = 12 and x = 5.
    const int content = fixed + textWidth - (m_label.isEmpty() ? m_spacing * (glyph.isEmpty() ? 0 : 1) : 0);
    int x = m_leading ? m_padding : (width() - content) / 2;

    if (!glyph.isEmpty()) {
        p.setFont(symbolFont);
        p.setPen(m_symbolColor.isValid() ? m_symbolColor : m_foreground);
        p.drawText(QRect(x, 0, symbolWidth, height()), Qt::AlignCenter, glyph);
        x += symbolWidth + m_spacing;
    }
    if (!m_label.isEmpty()) {
        p.setFont(m_labelFont);
        p.setPen(m_foreground);
        // Measured and elided widths may differ by a pixel: a text that fits is never elided.
        const QFontMetrics metrics(m_labelFont);
        const QString shown = metrics.horizontalAdvance(m_label) <= textWidth + 2
                                  ? m_label
                                  : metrics.elidedText(m_label, Qt::ElideMiddle, textWidth);
        p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += textWidth + m_spacing;
    }
    if (!trailingGlyph.isEmpty()) {
        p.setFont(symbols::font(m_trailingSize, QFont::DemiBold));
        p.setPen(m_foreground);
        p.drawText(QRect(x, 0, trailingWidth, height()), Qt::AlignCenter, trailingGlyph);
    }
}

} // namespace quickcard
