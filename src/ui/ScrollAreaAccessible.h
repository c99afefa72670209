#pragma once

#include <QAccessibleWidget>
#include <QWidgetList>

class QAbstractScrollArea;

// What assistive technology reads of a scroll area (the QAbstractScrollArea and QScrollArea elements,
// presented as Qt presents them: a client whose children are the viewport, then the containers of the
// horizontal and vertical scroll bars on screen, then the corner widget on screen).
//
// A screen reader counts the children first and asks for each one later, while the window goes on: a
// scroll bar that went away in between leaves an index past the last child. Such an index, and a
// negative one, answers no element (Qt 6.4's own element reads past the end of its list there, and the
// application crashes).
class ScrollAreaAccessible : public QAccessibleWidget {
public:
    explicit ScrollAreaAccessible(QWidget* widget);

    // Makes this the element of every scroll area that Qt would present with its own scroll area element
    // (the classes QAbstractScrollArea and QScrollArea and those derived from them that Qt presents no
    // other way). The application calls it once at start-up, before its windows are made; later calls
    // do nothing.
    static void install();
    // The factory install() adds, for QAccessible::installFactory.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    bool isValid() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QAbstractScrollArea* scrollArea() const;
    // The children in their order, as they are now.
    QWidgetList presentedChildren() const;
};
