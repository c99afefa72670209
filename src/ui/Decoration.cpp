#include "ui/Decoration.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char kProperty[] = "vantleDecoration";

class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return QString(); }
};

QAccessibleInterface* decorationFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && decoration::isHiddenFromAccessibility(object))
        return new DecorationAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

namespace decoration {

void hideFromAccessibility(QWidget* widget)
{
    static const bool installed = [] {
        QAccessible::installFactory(decorationFactory);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(kProperty, true);
    // A widget may already have an element of its own kind (a label makes one while it takes its first
    // text): drop it, so that the next request makes the decoration's.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    if (element && !dynamic_cast<DecorationAccessible*>(element))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
}

bool isHiddenFromAccessibility(const QObject* object)
{
    return object && object->property(kProperty).toBool();
}

} // namespace decoration
