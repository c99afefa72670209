/*
 * Fills the table of page factories with functions that build the main window's pages, panels and
 * bars from a ContentView. The factories run later, when a page is wanted, and take the model and
 * update controller from the view they are handed. Pages change the section through callbacks that
 * hold the view weakly. The widgets get no parent here, so the caller has to place them.
 */
#include "app/pages/MainWindowPages.h"

#include "app/ContentView.h"
#include "app/pages/ConverterPage.h"
#include "app/pages/DesktopWorkspace.h"
#include "app/pages/DownloadPage.h"
#include "app/pages/QualityPanel.h"
#include "app/pages/SettingsPage.h"
#include "views/downloads/RecipesView.h"

#include <QPointer>

namespace mainwindowpages {

namespace {

// The page change the pages are handed: a plain assignment of the window's section.
std::function<void(const WorkspacePage&)> showPage(ContentView& view)
{
    // Weak, because VantleApp deletes the ContentView when the onboarding gate switches; a call
    // after that does nothing instead of reaching a dead view.
    QPointer<ContentView> guard(&view);
    return [guard](const WorkspacePage& page) {
        if (guard)
            guard->setSection(page);
    };
}

} // namespace

void install(PageFactories& factories)
{
    factories.download = [](ContentView& view) -> QWidget* { return new DownloadPage(view.model(), showPage(view)); };
    factories.qualityContent = [](ContentView& view) -> QWidget* { return new QualityContent(view.model()); };
    factories.qualityBar = [](ContentView& view) -> QWidget* { return new DownloadBar(view.model()); };
    factories.converter = [](ContentView& view) -> QWidget* { return new ConverterPage(view.model()); };
    factories.converterOptionsContent = [](ContentView& view) -> QWidget* {
        return new ConverterOptions(view.model());
    };
    factories.converterBar = [](ContentView& view) -> QWidget* { return new ConvertBar(view.model()); };
    factories.settings = [](ContentView& view) -> QWidget* {
        QPointer<ContentView> guard(&view);
        // Once the view is gone the answer is false: no other work is running.
        return new SettingsPage(view.model(), view.updates(), showPage(view),
                                [guard] { return guard && guard->otherWorkIsRunning(); });
    };
    factories.recipes = [](ContentView& view) -> QWidget* {
        QPointer<ContentView> guard(&view);
        return new RecipesView(view.model(), [guard] {
            if (guard)
                guard->setSection(WorkspacePage::download());
        });
    };
    factories.settingsDetail = [](ContentView& view) -> QWidget* { return new AboutPanel(view.updates()); };
}

// main calls this before it creates VantleApp, so the desktop workspace is in place when the first
// views are built.
void installDesktopWorkspace()
{
    DesktopWorkspace::install();
}

} // namespace mainwindowpages
