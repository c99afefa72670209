#pragma once

#include "pages/PageKit.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;
class SymbolView;

namespace pagekit {

// A row of a symbol and a text ("label with symbol"); the text is plain and wraps.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, const QString& text, const QFont& font, Tone tone, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QLabel* label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSymbol();

    SymbolView* m_symbol;
    QLabel* m_label;
};

} // namespace pagekit
