#include "ui/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QScrollBar>

ScrollAreaAccessible::ScrollAreaAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

void ScrollAreaAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessibleInterface* ScrollAreaAccessible::create(const QString& className, QObject* object)
{
    // By class name, as Qt's factory does: a class Qt presents otherwise (a text edit, an item view) has
    // its own name met first on the way up from the object's class, and keeps Qt's element.
    if (className != QLatin1String("QAbstractScrollArea") && className != QLatin1String("QScrollArea"))
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new ScrollAreaAccessible(area) : nullptr;
}

bool ScrollAreaAccessible::isValid() const
{
    return QAccessibleWidget::isValid() && scrollArea() && scrollArea()->viewport();
}

int ScrollAreaAccessible::childCount() const
{
    return int(presentedChildren().size());
}

QAccessibleInterface* ScrollAreaAccessible::child(int index) const
{
    const QWidgetList children = presentedChildren();
    if (index < 0 || index >= children.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(children.at(index));
}

int ScrollAreaAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (!child || !child->object())
        return -1;
    return int(presentedChildren().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* ScrollAreaAccessible::childAt(int x, int y) const
{
    if (!scrollArea() || !scrollArea()->isVisible())
        return nullptr;
    for (QWidget* widget : presentedChildren()) {
        if (QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()).contains(x, y))
            return QAccessible::queryAccessibleInterface(widget);
    }
    return nullptr;
}

QAbstractScrollArea* ScrollAreaAccessible::scrollArea() const
{
    return qobject_cast<QAbstractScrollArea*>(object());
}

QWidgetList ScrollAreaAccessible::presentedChildren() const
{
    QWidgetList children;
    QAbstractScrollArea* area = scrollArea();
    if (!area)
        return children;
    if (QWidget* viewport = area->viewport())
        children.append(viewport);
    // A scroll bar sits in a container of the scroll area's own, which is the element presented.
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        if (bar && bar->isVisible() && bar->parentWidget())
            children.append(bar->parentWidget());
    }
    if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible())
        children.append(corner);
    return children;
}
