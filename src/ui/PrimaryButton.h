#pragma once

#include "ui/LookButton.h"
#include "ui/PrimaryButtonLook.h"

// The one strong action of a screen: a solid rounded block in the inverse of the window's colours
// (black on light, white on dark) with a small shadow, callout text at semibold weight.
class PrimaryButton : public LookButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text = {}, QWidget* parent = nullptr);

    looks::PrimaryButtonLook currentLook() const;

protected:
    QMargins outerMargins() const override { return {4, 1, 4, 8}; }
    QMargins padding() const override { return {18, 12, 18, 12}; }
    void paintEvent(QPaintEvent* event) override;
};
