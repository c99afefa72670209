/*
 * Small builders for the surfaces that pages are composed of, and a helper that empties a layout
 * for refilling. The builders return a new surface that owns its layout and belongs to the given
 * parent; with a null parent, the caller has to place it.
 */
#include "pages/PageKit.h"

#include "ui/QuietSurface.h"
#include "ui/SymbolView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pagekit {

QuietSurface* card(qreal radius, QBoxLayout*& layout, bool vertical, int spacing, const QMargins& padding,
                   QWidget* parent)
{
    auto* surface = new QuietSurface(radius, false, parent);
    if (vertical)
        layout = new QVBoxLayout(surface);
    else
        layout = new QHBoxLayout(surface);
    // A resting card is the whole surface (its shadow is drawn outside it): the padding goes on the layout.
    layout->setContentsMargins(padding);
    // The layout goes back through the reference parameter, ready for the caller to add rows or
    // columns; whatever it pointed to before is overwritten.
    layout->setSpacing(spacing);
    return surface;
}

QuietSurface* symbolTile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius,
                         QWidget* parent)
{
    auto* tile = new QuietSurface(radius, false, parent);
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new SymbolView(symbol, pointSize, tile);
    icon->setWeight(weight);
    icon->setTone(SymbolView::Tone::secondary);
    layout->addWidget(icon, 0, Qt::AlignCenter);
    tile->setFixedSize(side, side);
    return tile;
}

void clear(QBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so hiding takes the widget off the screen at
            // once. The delay also lets a widget's own signal handler trigger the clearing.
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout())
            delete inner;
        delete item;
    }
}

} // namespace pagekit
