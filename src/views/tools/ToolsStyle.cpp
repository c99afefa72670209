/*
 * Derives the tools views' colours from the theme's primary colour, read anew at each call so that
 * they match the current scheme.
 */
#include "views/tools/ToolsStyle.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QPalette>
#include <QPropertyAnimation>
#include <QWidget>

namespace ToolsStyle {

QColor border()
{
    return Theme::shared().primary(0.12);
}

QColor quiet()
{
    return Theme::shared().primary(0.58);
}

QColor surface()
{
    return Theme::shared().primary(0.035);
}

void paintQuiet(QWidget* widget)
{
    const auto apply = [widget] {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, quiet());
        palette.setColor(QPalette::Text, quiet());
        widget->setPalette(palette);
    };
    apply();
    // With `widget` as the context, the connection ends when the widget is destroyed, so the
    // captured pointer is not used afterwards.
    QObject::connect(&Theme::shared(), &Theme::changed, widget, apply);
}

} // namespace ToolsStyle
