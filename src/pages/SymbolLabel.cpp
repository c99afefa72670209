#include "pages/SymbolLabel.h"

#include "ui/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace pagekit {

namespace {

SymbolView::Tone symbolTone(Tone tone)
{
    switch (tone) {
    case Tone::primary:
        return SymbolView::Tone::primary;
    case Tone::secondary:
        return SymbolView::Tone::secondary;
    case Tone::tertiary:
        return SymbolView::Tone::tertiary;
    }
    return SymbolView::Tone::primary;
}

} // namespace

SymbolLabel::SymbolLabel(const QString& symbol, const QString& value, const QFont& font, Tone tone, QWidget* parent)
    : QWidget(parent)
{
    QHBoxLayout* layout = row(this, 7);
    m_symbol = new SymbolView(symbol, font.pixelSize() > 0 ? font.pixelSize() : 13, this);
    m_symbol->setTone(symbolTone(tone));
    m_label = wrappingText(value, font, tone, this);
    // The symbol is centred on the text's first line (not on the top of the text, nor on all its lines):
    // its frame is as tall as that line, and a symbol taller than the line moves the text down instead.
    const int side = m_symbol->sizeHint().width();
    const int line = QFontMetrics(font).height();
    m_symbol->setFixedSize(side, qMax(side, line));
    if (side > line)
        m_label->setContentsMargins(0, (side - line) / 2, 0, 0);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    layout->addWidget(m_label, 1);
    setAccessibleName(value);
}

void SymbolLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSymbol();
}

void SymbolLabel::placeSymbol()
{
    // A row taller than the text (beside a taller control) centres the text in the label: follow its
    // first line there.
    const int textHeight =
        m_label->wordWrap() ? m_label->heightForWidth(m_label->width()) : m_label->sizeHint().height();
    const int lineTop = m_label->y() + qMax(0, (m_label->height() - textHeight) / 2) + m_label->contentsMargins().top();
    const int line = QFontMetrics(m_label->font()).height();
    m_symbol->move(m_symbol->x(), qMax(0, lineTop + (line - m_symbol->height()) / 2));
}

void SymbolLabel::setText(const QString& value)
{
    m_label->setText(value);
    setAccessibleName(value);
}

QString SymbolLabel::text() const
{
    return m_label->text();
}

} // namespace pagekit
