/*
 * Paints a rounded, faintly tinted square and lays a symbol view over all of it; the child draws
 * the symbol after the tile has painted its background.
 */
#include "views/downloads/RecipeTile.h"

#include "ui/SymbolView.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

RecipeTile::RecipeTile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius,
                       qreal opacity, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_opacity(opacity)
{
    setFixedSize(side, side);
    m_symbol = new SymbolView(symbol, pointSize, this);
    m_symbol->setWeight(weight);
    // One call is enough because the size is fixed above; a tile that could be resized would have
    // to repeat it.
    m_symbol->setGeometry(rect());
}

void RecipeTile::setSymbol(const QString& symbol)
{
    m_symbol->setSymbol(symbol);
}

void RecipeTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(shape, Theme::shared().primary(m_opacity));
}
