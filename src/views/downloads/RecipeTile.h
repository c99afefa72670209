#pragma once

#include <QFont>
#include <QWidget>

class SymbolView;

// A symbol centred on a rounded tile of the primary colour at a faint opacity.
class RecipeTile : public QWidget {
public:
    RecipeTile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius, qreal opacity,
               QWidget* parent);
    void setSymbol(const QString& symbol);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SymbolView* m_symbol;
    qreal m_radius;
    qreal m_opacity;
};
