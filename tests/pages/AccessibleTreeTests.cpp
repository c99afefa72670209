// What a screen reader meets in the real window while it changes. A reader counts an element's children
// and asks for each of them afterwards, while the window goes on; by then a scroll bar may have gone, so
// an index it counted lies past the children. It must get no element, and the application must go on.
#include "AccessibleElements.h"
#include "EditorTestMedia.h"
#include "PagesTestSupport.h"
#include "ToolPageFixture.h"

#include "app/ContentView.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/PrimaryButton.h"
#include "ui/SecondaryButton.h"
#include "views/tools/ClipOrderView.h"
#include "views/tools/EditorClipTile.h"
#include "views/tools/ToolsEmptyState.h"
#include "views/tools/VideoEditorPanel.h"
#include "views/tools/VideoToolsView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>

#include <functional>

using queuetest::waitUntil;

namespace {

class AccessibleTreeTest : public pagestest::ToolPageFixture {
protected:
    // Opens what the editor asks the player to load.
    void finishLoading(VideoToolsModel& model)
    {
        if (player && model.editor()->isLoading())
            player->finishLoading(3);
    }
};

// Every element under the application's windows, hidden ones too (a reader may still hold an element that
// was hidden since it read it).
void forEachElement(const std::function<void(QAccessibleInterface*)>& visit)
{
    QSet<QAccessible::Id> seen;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* element, int depth) {
        if (!element || depth > 200 || seen.contains(QAccessible::uniqueId(element)))
            return;
        seen.insert(QAccessible::uniqueId(element));
        visit(element);
        for (int i = 0; i < element->childCount(); ++i)
            walk(element->child(i), depth + 1);
    };
    for (QWidget* window : QApplication::topLevelWidgets())
        walk(QAccessible::queryAccessibleInterface(window), 0);
}

} // namespace

TEST_F(AccessibleTreeTest, AChildCountedBeforeTheScrollBarWentAwayAnswersNothingAndTheWindowGoesOn)
{
    VideoToolsView* page = pagestest::chooseTool(*app, VideoTool::merge);
    ASSERT_NE(page, nullptr);
    VideoToolsModel& model = page->model();
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();

    // One clip, then a second one: the page grows taller than the window and shows its scroll bar.
    desktop->nextFile = editortest::clip(2, 0);
    QTest::mouseClick(page->emptyState()->chooseButton(), Qt::LeftButton);
    ASSERT_EQ(model.inputs().size(), 1);
    desktop->nextFile = editortest::clip(3, 0);
    QTest::mouseClick(page->sourceButton(), Qt::LeftButton);
    ASSERT_EQ(model.inputs().size(), 2);
    ASSERT_TRUE(waitUntil([&] {
        finishLoading(model);
        return page->editorPanel() && page->editorPanel()->clipOrder() &&
               page->editorPanel()->clipOrder()->tiles().size() == 2 && bar->isVisible();
    })) << "the page with two clips fits the window: "
        << page->scrollArea()->widget()->height() << " of " << page->scrollArea()->viewport()->height();

    // The reader counts the page's scroll area children: the viewport and the scroll bar's container.
    QAccessibleInterface* scroll = QAccessible::queryAccessibleInterface(page->scrollArea());
    ASSERT_NE(scroll, nullptr);
    const int counted = scroll->childCount();
    ASSERT_EQ(counted, 2);
    QAccessibleInterface* barContainer = scroll->child(1);
    ASSERT_NE(barContainer, nullptr);
    EXPECT_EQ(barContainer->object(), bar->parentWidget());

    // Meanwhile "Remove" on both tiles: the page becomes short again and the scroll bar goes away.
    QPointer<ClipOrderView> order = page->editorPanel()->clipOrder();
    QTest::mouseClick(order->tiles().last()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return order && order->tiles().size() == 1; }));
    QTest::mouseClick(order->tiles().first()->removeButton(), Qt::LeftButton);
    ASSERT_TRUE(model.inputs().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }));

    // The reader goes on with the children it counted: the first is the viewport, the second is gone.
    QAccessibleInterface* first = scroll->child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object(), page->scrollArea()->viewport());
    EXPECT_EQ(scroll->child(counted - 1), nullptr);
    EXPECT_EQ(scroll->child(counted), nullptr);
    EXPECT_EQ(scroll->childCount(), 1);

    // The window goes on, and a reader walking it from the top meets the page's content through the scroll
    // area: the tool's title and the empty state's button.
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->emptyState()->isVisible());
    bool metScrollArea = false;
    bool metTitle = false;
    bool metChooseButton = false;
    vantle::test::forEachPresentedElement(app->window(), [&](QAccessibleInterface* element) {
        metScrollArea = metScrollArea || element->object() == page->scrollArea();
        metTitle = metTitle || (element->object() == page->titleLabel() &&
                                element->text(QAccessible::Name) == QStringLiteral("Merge Videos"));
        metChooseButton = metChooseButton || (element->object() == page->emptyState()->chooseButton() &&
                                              element->text(QAccessible::Name) == QStringLiteral("Choose videos…"));
    });
    EXPECT_TRUE(metScrollArea);
    EXPECT_TRUE(metTitle);
    EXPECT_TRUE(metChooseButton);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(page->emptyState()->chooseButton());
    ASSERT_NE(button, nullptr);
    QAccessibleInterface* parent = button->parent();
    while (parent && parent->object() != page->scrollArea())
        parent = parent->parent();
    EXPECT_NE(parent, nullptr) << "the button is not inside the scroll area's element";
}

TEST_F(AccessibleTreeTest, EveryElementOfEveryPageAnswersNothingPastItsLastChild)
{
    // Qt's lists warn about each row past their end that is asked for; here that is what is asked.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (previous && !text.startsWith(QStringLiteral("QAccessibleTable::child: Invalid index")))
            previous(type, context, text);
    });
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });

    // A reader's index from an earlier count may lie any distance past the children now there.
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        int elements = 0;
        forEachElement([&](QAccessibleInterface* element) {
            ++elements;
            const int count = element->childCount();
            for (int past : {0, 1, 2, 7})
                EXPECT_EQ(element->child(count + past), nullptr)
                    << "child " << count + past << " of " << qPrintable(vantle::test::describe(element));
        });
        EXPECT_GT(elements, 10);
    };

    ContentView* view = app->contentView();
    ASSERT_NE(view, nullptr);
    QList<WorkspacePage> pages{WorkspacePage::download(), WorkspacePage::transcript(), WorkspacePage::converter(),
                               WorkspacePage::recipes(), WorkspacePage::settings()};
    for (const WorkspacePage& page : pages) {
        view->setSection(page);
        QCoreApplication::processEvents();
        check(qPrintable(page.title()));
    }

    // Every tool page with its input and editor, merge with two clips.
    for (VideoTool tool : videotool::allCases()) {
        VideoToolsView* page = pagestest::chooseTool(*app, tool);
        ASSERT_NE(page, nullptr) << qPrintable(videotool::title(tool));
        VideoToolsModel& model = page->model();
        model.setInputs(tool == VideoTool::merge ? QStringList{editortest::clip(2, 0), editortest::clip(3, 0)}
                                                 : QStringList{editortest::clip(2, 1)});
        ASSERT_TRUE(waitUntil([&] {
            finishLoading(model);
            return page->editorPanel() && !model.editor()->isLoading();
        })) << qPrintable(videotool::title(tool));
        QCoreApplication::processEvents();
        check(qPrintable(videotool::title(tool)));
    }
}
