// The scroll area's element as assistive technology reads it: the same tree as Qt's own element in every
// state, and nothing (instead of a crash) for a child index counted before a scroll bar went away.
#include "ui/ScrollAreaAccessible.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A scroll area of a class of its own that adds no meta-object (Qt names it after QScrollArea), and one
// straight on QAbstractScrollArea.
class PlainScrollArea : public QScrollArea {};
class BareScrollArea : public QAbstractScrollArea {};

// What a reader notices of an element: its role and name, its children in order, where each child says
// it stands, which child lies under each child's centre, and that a stranger is not a child.
struct Presented {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    bool valid = false;
    QRect rect;
    QList<QObject*> children;
    QList<int> indexes;
    QList<QObject*> atCentres;
    int strangerIndex = 0;

    bool operator==(const Presented&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Presented& p)
{
    out << "role " << int(p.role) << " name \"" << p.name.toStdString() << "\" valid " << p.valid << " children";
    for (QObject* child : p.children)
        out << ' ' << (child ? child->metaObject()->className() : "null");
    out << " indexes";
    for (int index : p.indexes)
        out << ' ' << index;
    out << " at centres";
    for (QObject* child : p.atCentres)
        out << ' ' << (child ? child->metaObject()->className() : "null");
    return out << " stranger " << p.strangerIndex;
}

Presented presented(QAccessibleInterface* element, QWidget* stranger)
{
    Presented p;
    p.role = element->role();
    p.name = element->text(QAccessible::Name);
    p.valid = element->isValid();
    p.rect = element->rect();
    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* child = element->child(i);
        p.children << (child ? child->object() : nullptr);
        p.indexes << (child ? element->indexOfChild(child) : -2);
        const QPoint centre = child ? child->rect().center() : QPoint();
        QAccessibleInterface* under = element->childAt(centre.x(), centre.y());
        p.atCentres << (under ? under->object() : nullptr);
    }
    p.strangerIndex = element->indexOfChild(QAccessible::queryAccessibleInterface(stranger));
    return p;
}

// Drops the widget's element, so that the next request makes a new one.
void dropElement(QWidget* widget)
{
    if (QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(element));
}

// The element Qt gives the widget on its own, the application's factory set aside.
QAccessibleInterface* qtElement(QWidget* widget)
{
    QAccessible::removeFactory(ScrollAreaAccessible::create);
    dropElement(widget);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
    QAccessible::installFactory(ScrollAreaAccessible::create);
    return element;
}

// The element the application gives the widget.
QAccessibleInterface* ourElement(QWidget* widget)
{
    dropElement(widget);
    return QAccessible::queryAccessibleInterface(widget);
}

// A tall and wide page for a scroll area to show.
QWidget* bigPage()
{
    auto* page = new QLabel(QStringLiteral("page"));
    page->setMinimumSize(2000, 2000);
    return page;
}

class ScrollAreaAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override { ScrollAreaAccessible::install(); }

    // Shows the widget in a window of its own at the given size and lets it lay out.
    static void show(QWidget* widget, QSize size = {300, 200})
    {
        widget->resize(size);
        widget->show();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(ScrollAreaAccessibleTest, PresentsWhatQtPresentsInEveryState)
{
    const struct {
        const char* name;
        std::function<QWidget*()> make;
        bool ours; // the application's element, not another one of Qt's
        bool shown = true;
    } cases[] = {
        {"scroll area without scroll bars", [] { return new QScrollArea(); }, true},
        {"scroll area with its vertical scroll bar",
         [] {
             auto* area = new QScrollArea();
             auto* page = new QLabel(QStringLiteral("tall"));
             page->setMinimumHeight(2000);
             area->setWidget(page);
             area->setWidgetResizable(true);
             return area;
         },
         true},
        {"scroll area with both scroll bars and a corner widget",
         [] {
             auto* area = new QScrollArea();
             area->setWidget(bigPage());
             area->setCornerWidget(new QLabel(QStringLiteral("corner")));
             return area;
         },
         true},
        {"scroll area whose vertical scroll bar is always on",
         [] {
             auto* area = new QScrollArea();
             area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
             area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             area->setWidget(bigPage());
             return area;
         },
         true},
        {"hidden scroll area",
         [] {
             auto* area = new QScrollArea();
             area->setWidget(bigPage());
             return area;
         },
         true, false},
        {"class of its own on the scroll area",
         [] {
             auto* area = new PlainScrollArea();
             area->setWidget(bigPage());
             return area;
         },
         true},
        {"class of its own on the abstract scroll area",
         [] {
             auto* area = new BareScrollArea();
             area->verticalScrollBar()->setRange(0, 100);
             return area;
         },
         true},
        {"plain text edit", [] { return new QPlainTextEdit(QString(QStringLiteral("line\n")).repeated(200)); }, false},
        {"text edit", [] { return new QTextEdit(QString(QStringLiteral("line<br>")).repeated(200)); }, false},
        {"text browser", [] { return new QTextBrowser(); }, false},
        {"list",
         [] {
             auto* list = new QListWidget();
             for (int i = 0; i < 50; ++i)
                 list->addItem(QStringLiteral("row %1").arg(i));
             return list;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        widget->setAccessibleName(QStringLiteral("Area"));
        if (c.shown)
            show(widget.get());
        else
            widget->resize(300, 200);
        QLabel stranger(QStringLiteral("stranger"));

        const Presented qt = presented(qtElement(widget.get()), &stranger);
        QAccessibleInterface* element = ourElement(widget.get());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(dynamic_cast<ScrollAreaAccessible*>(element) != nullptr, c.ours)
            << (c.ours ? "Qt's element, not the application's" : "the application's element, not Qt's");
        EXPECT_EQ(presented(element, &stranger), qt);
        EXPECT_FALSE(qt.children.isEmpty());
    }
}

TEST_F(ScrollAreaAccessibleTest, AChildCountedBeforeAScrollBarWentAwayIsNone)
{
    // Each case changes a scroll area after a reader counted its children; the reader then asks for every
    // child it counted, one past them and a negative index.
    const struct {
        const char* name;
        std::function<void(QScrollArea&, QWidget& page)> change;
        int before, after;
        bool corner = false; // a corner widget, shown between the two scroll bars
    } cases[] = {
        {"the page becomes short", [](QScrollArea&, QWidget& page) { page.setMinimumSize(10, 10); }, 3, 1},
        {"the page becomes narrow", [](QScrollArea&, QWidget& page) { page.setMinimumSize(10, 2000); }, 3, 2},
        {"the scroll bars are switched off",
         [](QScrollArea& area, QWidget&) {
             area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
             area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         },
         3, 1},
        {"the corner widget goes", [](QScrollArea& area, QWidget&) { area.setCornerWidget(nullptr); }, 4, 3, true},
        {"the area is hidden", [](QScrollArea& area, QWidget&) { area.hide(); }, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QScrollArea area;
        area.setWidgetResizable(true);
        QWidget* page = bigPage();
        area.setWidget(page);
        if (c.corner)
            area.setCornerWidget(new QLabel(QStringLiteral("corner")));
        show(&area);
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&area);
        ASSERT_NE(element, nullptr);
        const int counted = element->childCount();
        ASSERT_EQ(counted, c.before);

        c.change(area, *page);
        QCoreApplication::processEvents();
        ASSERT_EQ(element->childCount(), c.after);

        for (int i = c.after; i <= counted; ++i)
            EXPECT_EQ(element->child(i), nullptr) << "child " << i;
        EXPECT_EQ(element->child(-1), nullptr);
        // What is still there reads as before: the viewport first, then what remains.
        QAccessibleInterface* first = element->child(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->object(), area.viewport());
        for (int i = 0; i < c.after; ++i) {
            QAccessibleInterface* child = element->child(i);
            ASSERT_NE(child, nullptr) << "child " << i;
            EXPECT_EQ(element->indexOfChild(child), i);
        }
    }
}
