#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

// One symbol glyph, drawn centred in its frame. Hidden from assistive technology: symbols beside text
// are decoration (decoration::hideFromAccessibility).
class SymbolView : public QWidget {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary, custom };

    explicit SymbolView(const QString& name, qreal pointSize = 13, QWidget* parent = nullptr);

    QString symbol() const { return m_name; }
    void setSymbol(const QString& name);
    void setWeight(QFont::Weight weight);
    void setTone(Tone tone);
    void setColor(const QColor& color); // switches the tone to custom
    // Space added on every side inside the frame.

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    qreal m_pointSize;
    QFont::Weight m_weight = QFont::Normal;
    Tone m_tone = Tone::primary;
    QColor m_color;
};
