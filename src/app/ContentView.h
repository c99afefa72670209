#pragma once

#include "app/PageFactories.h"
#include "app/WorkspacePage.h"

#include <QHash>
#include <QWidget>

#include <optional>

class AppModel;
class AppUpdateController;
class DetailPanelFrame;
class QSplitter;
class QStackedWidget;
class Sidebar;
class TranscriptWorkspace;
class VideoToolsWorkspace;

// The main window's content: a three-column splitter (sidebar 175–225, page column at least 400, detail
// column 245–350) whose page and detail columns are routers keyed by WorkspacePage. It owns the
// VideoToolsWorkspace (ten tool models, made when the view is made) and the page state; every new
// ContentView starts on the download page.
//
// Pages and panels come from PageFactories; a page without a factory shows a plain placeholder.
// setPage() replaces a page directly. A downloader request of the model (every
// new downloaderRequestID after the view was made) brings the download page back.
class ContentView : public QWidget {
    Q_OBJECT
public:
    ContentView(AppModel* model, TranscriptWorkspace* transcript, AppUpdateController* updates,
                const PageFactories& factories = {}, QWidget* parent = nullptr);
    ~ContentView() override;

    AppModel* model() const { return m_model; }
    TranscriptWorkspace* transcript() const { return m_transcript; }
    AppUpdateController* updates() const { return m_updates; }
    VideoToolsWorkspace* videoTools() const { return m_videoTools; }

    // The sidebar selection; none shows the download page.
    std::optional<WorkspacePage> section() const { return m_section; }
    void setSection(const std::optional<WorkspacePage>& page);
    // The page shown for the current section (download when none).
    WorkspacePage shownPage() const { return m_section.value_or(WorkspacePage::download()); }

    // Puts a widget in place of a page (ownership passes to the view).
    void setPage(const WorkspacePage& page, QWidget* widget);
    // The widgets shown now in the page and detail columns.
    QWidget* currentPage() const;
    QWidget* currentDetail() const;
    // The frames of the quality and output-format panels (made on first use).
    DetailPanelFrame* qualityPanel();
    DetailPanelFrame* converterOptionsPanel();

    // True while any tool runs, or any tool's editor loads a file or prepares a preview.
    bool otherWorkIsRunning() const;

    Sidebar* sidebar() const { return m_sidebar; }
    QSplitter* splitter() const { return m_splitter; }
    QStackedWidget* pageColumn() const { return m_pages; }

Q_SIGNALS:
    void sectionChanged();

private:
    QWidget* pageWidget(const WorkspacePage& page);
    QWidget* detailWidget(const WorkspacePage& page);
    QWidget* makePage(const WorkspacePage& page);
    QWidget* makeDetail(const WorkspacePage& page);
    void showSection(bool animated);
    void refreshQualityBar();

    AppModel* m_model;
    TranscriptWorkspace* m_transcript;
    AppUpdateController* m_updates;
    PageFactories m_factories;
    VideoToolsWorkspace* m_videoTools;
    std::optional<WorkspacePage> m_section = WorkspacePage::download();

    Sidebar* m_sidebar;
    QSplitter* m_splitter;
    QStackedWidget* m_pages;
    QStackedWidget* m_details;
    QHash<WorkspacePage, QWidget*> m_pageWidgets;
    QHash<WorkspacePage, QWidget*> m_detailWidgets;
    DetailPanelFrame* m_qualityPanel = nullptr;
    DetailPanelFrame* m_converterPanel = nullptr;
};
