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
    QObject::connect(&Theme::shared(), &Theme::changed, widget, apply);
}

void fadeIn(QWidget* widget)
{
    if (AccessibilitySettings::shared().reduceMotion() || !widget->window()->isVisible())
        return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace ToolsStyle
