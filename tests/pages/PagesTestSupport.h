#pragma once

#include "QueueTestSupport.h"

#include "app/ContentView.h"
#include "app/Sidebar.h"
#include "app/VantleApp.h"
#include "app/WorkspacePage.h"
#include "pages/MainWindowPages.h"
#include "tools/VideoToolsModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"
#include "views/tools/VideoToolsView.h"

#include <QApplication>
#include <QList>
#include <QListView>
#include <QStandardItemModel>
#include <QTest>

namespace pagestest {

// The page changes a page asked for.
struct PageLog {
    QList<WorkspacePage> pages;
    std::function<void(const WorkspacePage&)> recorder()
    {
        return [this](const WorkspacePage& page) { pages.append(page); };
    }
};

// A model on the queue fakes (downloads, inspections and conversions played by the test), motion off.
class PageFixture : public queuetest::QueueFixture {
protected:
    void SetUp() override
    {
        QueueFixture::SetUp();
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    }
    void TearDown() override
    {
        AccessibilitySettings::shared().clearForced();
        Theme::shared().setDark(false);
        QueueFixture::TearDown();
    }

    // The application with the main window's pages, over the fake engine and clock.
    std::unique_ptr<VantleApp> makeApp() const
    {
        VantleApp::Options options;
        mainwindowpages::install(options.pages);
        options.modelDependencies = AppModel::Dependencies{engine, clock};
        return std::make_unique<VantleApp>(options);
    }

    // The sample video without a thumbnail (no network in tests).
    static VideoInfo sampleVideo()
    {
        VideoInfo info = queuetest::youtubeVideo();
        info.thumbnailURL.reset();
        info.site = QStringLiteral("youtube");
        info.duration = 192;
        return info;
    }

    // Analyses the sample video (answered at once by the fake engine).
    void analyseSample(const VideoInfo& info = sampleVideo())
    {
        engine->setAnalysisResult(info);
        model->analysis()->setLinkText(queuetest::youtubeLink().toString());
        model->analysis()->analyze(false);
        ASSERT_TRUE(queuetest::waitUntil(
            [&] { return model->analysis()->video().has_value() && !model->analysis()->isAnalyzing(); }));
    }

    PageLog log;
};

// Clicks the tool's row in the window's sidebar and returns its page once it is on screen (null when it
// does not come).
inline VideoToolsView* chooseTool(VantleApp& app, VideoTool tool)
{
    Sidebar* sidebar = app.contentView()->sidebar();
    const QModelIndex row = sidebar->model()->index(sidebar->rowOf(WorkspacePage::forTool(tool)), 0);
    QListView* list = sidebar->list();
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row).center());
    VideoToolsView* page = nullptr;
    queuetest::waitUntil([&] {
        QWidget* current = app.contentView()->currentPage();
        page = qobject_cast<VideoToolsView*>(current);
        if (!page && current)
            page = current->findChild<VideoToolsView*>();
        return page && page->isVisible() && page->model().selected() == tool;
    });
    return page && page->model().selected() == tool ? page : nullptr;
}

} // namespace pagestest
