#pragma once

#include "ui/LookButton.h"
#include "ui/SecondaryButtonLook.h"

// The quiet secondary button: a faint rounded block with a hairline border. Paddings default to 11
// and 7; callers pass tighter ones (the queue row uses 10 and 7, choice cards 0 and 0).
class SecondaryButton : public LookButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& text = {}, QWidget* parent = nullptr);
    SecondaryButton(const QString& text, qreal horizontalPadding, qreal verticalPadding, QWidget* parent = nullptr);

    qreal horizontalPadding() const { return m_horizontalPadding; }
    qreal verticalPadding() const { return m_verticalPadding; }
    looks::SecondaryButtonLook currentLook() const;

protected:
    QMargins outerMargins() const override { return {0, 1, 0, 0}; }
    QMargins padding() const override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_horizontalPadding;
    qreal m_verticalPadding;
};
