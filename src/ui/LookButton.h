#pragma once

#include <QPushButton>

class AnimatedValue;
class QVariantAnimation;

// The common part of the shared buttons: a push button that paints itself, follows the pointer (also
// while disabled, so that enabling a button under the pointer shows its hover look at once) and eases
// its hover and pressed states over 0.14 s (at once under Reduce Motion).
//
// The label is a text with an optional symbol before or after it; subclasses may paint another label.
class LookButton : public QPushButton {
    Q_OBJECT
public:
    enum class SymbolPlacement { leading, trailing };

    explicit LookButton(const QString& text = {}, QWidget* parent = nullptr);

    void setSymbol(const QString& name, SymbolPlacement placement = SymbolPlacement::leading);
    QString symbol() const { return m_symbol; }
    // While busy, a small progress indicator takes the leading symbol's place and turns (it stands still
    // under Reduce Motion).
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The indicator's turn in degrees (0 while it stands still).
    void setLabelSpacing(int spacing);
    // Stretches the button to the full width it is given, with its label centred.
    void setFullWidth(bool fullWidth);

    bool isHovered() const { return m_hovered; }
    qreal hoverProgress() const;
    qreal pressProgress() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Room kept around the drawn block for its shadow and lift.
    virtual QMargins outerMargins() const { return {}; }
    virtual QMargins padding() const = 0;
    virtual QSize labelSizeHint() const;
    virtual void paintLabel(QPainter& painter, const QRectF& area, const QColor& color);

    QRectF blockRect() const;
    // Prepares a painter for the block: antialiasing, the look's opacity, and its lift and scale about the
    // block's centre.
    void applyBlockTransform(QPainter& painter, qreal opacity, qreal offsetY, qreal scale) const;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void syncPressed();
    void syncBusyMotion();
    void drawBusyIndicator(QPainter& painter, const QRectF& square, const QColor& color) const;

    QString m_symbol;
    SymbolPlacement m_placement = SymbolPlacement::leading;
    int m_spacing = 6;
    bool m_hovered = false;
    AnimatedValue* m_hover;
    AnimatedValue* m_press;
    bool m_busy = false;
    qreal m_busyAngle = 0;
    QVariantAnimation* m_busyTurn = nullptr;
};
