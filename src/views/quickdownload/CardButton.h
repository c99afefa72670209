#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace quickcard {

// A button of the card drawn by itself: an optional fill (a circle or a capsule), a symbol and an
// optional text, centred (or leading with the text elided in the middle), in one foreground colour.
// Dimmed when disabled. A menu set with setMenu() opens on click, without an indicator.
class CardButton : public QPushButton {
    Q_OBJECT
public:
    enum class Shape { none, circle, capsule };

    explicit CardButton(QWidget* parent = nullptr);

    void setSymbol(const QString& name, int pixelSize, QFont::Weight weight = QFont::DemiBold);
    // A second symbol after the text (the folder button's chevron).
    void setTrailingSymbol(const QString& name, int pixelSize);
    void setLabel(const QString& text, const QFont& font);
    void setShape(Shape shape, const QColor& fill);
    void setForeground(const QColor& color);
    void setSymbolColor(const QColor& color);
    void setPadding(int horizontal);
    void setSpacing(int spacing);
    void setLeading(bool leading);
    void setDimWhenDisabled(bool dim);

    const QString& symbol() const { return m_symbol; }
    const QString& label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_symbolSize = 12;
    QFont::Weight m_symbolWeight = QFont::DemiBold;
    QString m_trailing;
    int m_trailingSize = 9;
    QString m_label;
    QFont m_labelFont;
    Shape m_shape = Shape::none;
    QColor m_fill;
    QColor m_foreground = Qt::white;
    QColor m_symbolColor;
    int m_padding = 0;
    int m_spacing = 7;
    bool m_leading = false;
    bool m_dimWhenDisabled = true;
};

} // namespace quickcard
