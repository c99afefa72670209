/*
 * Fills a table of factories with functions that build each page, options panel and action bar of
 * a window. A factory captures nothing when it is installed; it receives the window's ContentView
 * when it runs and takes the models from there, so one table can serve several windows. Callbacks
 * that pages keep for later hold guarded pointers instead of that reference. Navigation goes back
 * through the view's setSection().
 */
#include "pages/MainWindowPages.h"

#include "app/ContentView.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "model/AppModel.h"
#include "pages/AboutPanel.h"
#include "pages/ConvertBar.h"
#include "pages/ConverterOptions.h"
#include "pages/ConverterPage.h"
#include "pages/DownloadBar.h"
#include "pages/DownloadPage.h"
#include "pages/LinuxDesktopServices.h"
#include "pages/QualityContent.h"
#include "pages/SettingsPage.h"
#include "tools/VideoToolsWorkspace.h"
#include "views/downloads/RecipesView.h"
#include "views/signin/PermissionsSettingsView.h"
#include "views/signin/YouTubeSessionSettings.h"
#include "views/tools/VideoToolsOptionsView.h"
#include "views/tools/VideoToolsView.h"
#include "views/transcript/TranscriptHelpView.h"
#include "views/transcript/TranscriptView.h"

#include <QPointer>
#include <QStackedWidget>

namespace mainwindowpages {

namespace {

// The page change the pages are handed: a plain assignment of the window's section.
std::function<void(const WorkspacePage&)> showPage(ContentView& view)
{
    // The returned function may be kept and called after the view is destroyed. QPointer turns
    // null at that moment, so a late call does nothing, where a captured reference would dangle.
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
    factories.converter = [](ContentView& view) -> QWidget* { return new ConverterPage(view.model()->converter()); };
    factories.converterOptionsContent = [](ContentView& view) -> QWidget* {
        return new ConverterOptions(view.model()->converter());
    };
    factories.converterBar = [](ContentView& view) -> QWidget* { return new ConvertBar(view.model()->converter()); };
    factories.settings = [](ContentView& view) -> QWidget* {
        QPointer<ContentView> guard(&view);
        // The guard is tested first, so once the view is gone the answer is false, meaning no
        // other work is running.
        auto* page = new SettingsPage(view.model(), view.updates(), showPage(view),
                                      [guard] { return guard && guard->otherWorkIsRunning(); });
        // Both sub-views need callbacks into the page, so the page has to exist before they are
        // built. They reach it through a guarded pointer, because a callback could otherwise
        // outlive the page it calls.
        QPointer<SettingsPage> pageGuard(page);
        page->setPermissionsView(new PermissionsSettingsView(
            view.model(), YouTubeConnectionStatus::shared(),
            [pageGuard] { return pageGuard && pageGuard->otherWorkIsRunning(); },
            [pageGuard] {
                if (pageGuard)
                    pageGuard->configureBrowser();
            }));
        page->setYouTubeSettingsView(new YouTubeSessionSettings(view.model(), YouTubeConnectionStatus::shared(), true,
                                                                std::nullopt, [pageGuard] {
                                                                    if (pageGuard)
                                                                        pageGuard->returnToDownloads();
                                                                }));
        return page;
    };
    factories.recipes = [](ContentView& view) -> QWidget* {
        QPointer<ContentView> guard(&view);
        // Leaving the recipes leads back to the download section, again only while the view still
        // exists.
        return new RecipesView(view.model()->recipeSelection(), [guard] {
            if (guard)
                guard->setSection(WorkspacePage::download());
        });
    };
    factories.settingsDetail = [](ContentView& view) -> QWidget* { return new AboutPanel(view.updates()); };
    factories.transcript = [](ContentView& view) -> QWidget* {
        QPointer<ContentView> guard(&view);
        TranscriptView::Hooks hooks;
        // The model gets a guard of its own because the sign-in hook needs only the model, not the
        // view. The hook is called later, when the sheet is wanted, and by then the model may be
        // gone.
        QPointer<AppModel> model(view.model());
        hooks.signInSettings = [model](const std::optional<QUrl>& checkURL,
                                       std::function<void()> onReturn) -> QWidget* {
            // A null result tells the caller that no sign-in widget could be built.
            if (!model)
                return nullptr;
            return new YouTubeSessionSettings(model, YouTubeConnectionStatus::shared(), true, checkURL,
                                              std::move(onReturn));
        };
        // Without a model there is no sheet: the settings page's sign-in group is the fallback.
        hooks.showSignInSettingsElsewhere = [guard] {
            if (!guard)
                return;
            // The section changes before the search, so that the settings page is looked for in
            // the column after the switch. If no SettingsPage is found there, the user still ends
            // up in the settings section and only the browser set-up step is left out.
            guard->setSection(WorkspacePage::settings());
            if (auto* settings = guard->pageColumn()->findChild<SettingsPage*>())
                settings->configureBrowser();
        };
        return new TranscriptView(view.transcript(), std::move(hooks));
    };
    factories.transcriptHelp = [](ContentView&) -> QWidget* { return new TranscriptHelpView(); };
    factories.toolOptions = [](ContentView& view, VideoTool tool) -> QWidget* {
        return new VideoToolsOptionsView(view.videoTools()->model(tool));
    };
    factories.tool = [](ContentView& view, VideoTool tool) -> QWidget* {
        // This view takes the tool's model by reference, unlike the options view above, so the
        // lookup must yield a model for every tool passed in.
        return new VideoToolsView(*view.videoTools()->model(tool));
    };
}

void installAsDefault()
{
    PageFactories factories;
    install(factories);
    // The table is filled completely before it is moved into the defaults, and the local one must
    // not be used afterwards.
    setDefaultPageFactories(std::move(factories));
}

void installDesktopServices()
{
    LinuxDesktopServices::install();
}

} // namespace mainwindowpages
