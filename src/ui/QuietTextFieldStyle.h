#pragma once

#include <QProxyStyle>

class QLineEdit;

// The application's style: Fusion with the quiet text field. Every line edit is drawn borderless on a
// quiet card of radius 10 without lift, padded 11 by 9. A field that wants the plain look sets the
// dynamic property "quietTextField" to false.
class QuietTextFieldStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Takes ownership of base (Fusion when null).
    explicit QuietTextFieldStyle(QStyle* base = nullptr);

    static constexpr qreal kCornerRadius = 10;
    static constexpr int kHorizontalPadding = 11;
    static constexpr int kVerticalPadding = 9;
    // Room kept around the card for its resting shadow.
    static QMargins shadowMargins() { return {1, 1, 1, 2}; }
    static bool appliesTo(const QWidget* widget);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};
