/*
 * Draws line edits as quiet cards and makes room for them, handing everything else to the base
 * style. Each override asks appliesTo() first, so painting, size and text area switch together for
 * a given field. The shadow margins enter all three sums: change them in one place only and the
 * text no longer sits properly on its card.
 */
#include "ui/QuietTextFieldStyle.h"

#include "ui/AccessibilitySettings.h"
#include "ui/QuietSurface.h"
#include "ui/QuietSurfaceLook.h"
#include "ui/Theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

QuietTextFieldStyle::QuietTextFieldStyle(QStyle* base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

bool QuietTextFieldStyle::appliesTo(const QWidget* widget)
{
    // A null widget fails the cast too, so an element drawn without a widget keeps the base look.
    const auto* edit = qobject_cast<const QLineEdit*>(widget);
    if (!edit)
        return false;
    // Line edits inside spin boxes and combo boxes keep the look of their control.
    if (const QWidget* parent = edit->parentWidget()) {
        if (parent->inherits("QAbstractSpinBox") || parent->inherits("QComboBox"))
            return false;
    }
    const QVariant opt = edit->property("quietTextField");
    // A field that never set the property counts as opted in; only a value that converts to false
    // opts out.
    return !opt.isValid() || opt.toBool();
}

void QuietTextFieldStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                        const QWidget* widget) const
{
    if ((element == PE_PanelLineEdit || element == PE_FrameLineEdit) && appliesTo(widget)) {
        // The panel already paints the card with its border, so the frame adds nothing.
        if (element == PE_FrameLineEdit)
            return;
        const AccessibilitySettings& a11y = AccessibilitySettings::shared();
        // Hover 0 without lift gives the resting look, whose border still reacts to increased
        // contrast.
        const looks::QuietSurfaceLook look =
            looks::quietSurface(0, false, a11y.reduceMotion(), a11y.increaseContrast());
        const QMargins m = shadowMargins();
        const QRectF card = QRectF(option->rect).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
        // Painting the card changes the pen, brush and render hints, which the caller gets back
        // unchanged.
        painter->save();
        paintQuietCard(*painter, card, kCornerRadius, look, 0, Theme::shared().isDark());
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize QuietTextFieldStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                            const QWidget* widget) const
{
    if (type == CT_LineEdit && appliesTo(widget)) {
        const QMargins m = shadowMargins();
        // Adds 2 * 11 + 1 + 1 = 24 to the width and 2 * 9 + 1 + 2 = 21 to the height.
        return size + QSize(2 * kHorizontalPadding + m.left() + m.right(), 2 * kVerticalPadding + m.top() + m.bottom());
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect QuietTextFieldStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if (element == SE_LineEditContents && appliesTo(widget)) {
        const QMargins m = shadowMargins();
        // QLineEdit keeps 2 pixels at the sides and 1 above and below its text, so they are taken
        // off here: the insets are 10 left and right, 9 at the top and 10 at the bottom.
        return option->rect.adjusted(m.left() + kHorizontalPadding - 2, m.top() + kVerticalPadding - 1,
                                     -(m.right() + kHorizontalPadding - 2), -(m.bottom() + kVerticalPadding - 1));
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

int QuietTextFieldStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_DefaultFrameWidth && appliesTo(widget))
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
