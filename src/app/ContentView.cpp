/*
 * Routes the selected section to a page in the middle column and a matching panel in the right
 * one. A selection from the sidebar, from setSection() or from a downloader request ends in
 * showSection(), which finds or makes both widgets, starts the fades and then switches the two
 * stacks. Widgets are made on first visit and cached by page, so a page keeps its state while
 * another is shown. Factories supply the real content, and placeholders fill in where a factory is
 * absent or returns null.
 */
#include "app/ContentView.h"

#include "app/DetailPanelFrame.h"
#include "app/PageFrame.h"
#include "app/PlaceholderPage.h"
#include "app/Sidebar.h"
#include "editor/VideoEditorModel.h"
#include "model/AppModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "tools/VideoToolsWorkspace.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int kPageAnimationMs = 180;

// Fades the column's old content out over the new one.
void crossFade(QStackedWidget* column, QWidget* next)
{
    // Without a fade the switch is simply immediate: this covers an empty column, a page that is
    // already shown, a hidden column and the reduced motion setting.
    QWidget* previous = column->currentWidget();
    if (!previous || previous == next || !column->isVisible() || AccessibilitySettings::shared().reduceMotion())
        return;
    auto* overlay = new QLabel(column);
    overlay->setObjectName(QStringLiteral("pageTransition"));
    // The overlay holds a picture of the old page, so the real one can be hidden at once while the
    // new page is already live underneath. It is a child of the stack but not one of its pages, so
    // switching pages does not hide it.
    overlay->setPixmap(previous->grab());
    overlay->setGeometry(previous->geometry());
    // Clicks during the 180 ms fade go through to the new page.
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new QGraphicsOpacityEffect(overlay);
    overlay->setGraphicsEffect(effect);
    overlay->show();
    overlay->raise();
    auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(kPageAnimationMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect and the animation belong to the overlay, so deleting it frees all three. A quick
    // second switch gets its own overlay and does not disturb this one.
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
    fade->start();
}

// Stands in for an action bar until its page lands: a hairline and the action's name.
QWidget* barPlaceholder(const QString& text)
{
    auto* bar = new QWidget();
    auto* layout = new QVBoxLayout(bar);
    layout->setContentsMargins(24, 14, 24, 16);
    auto* line = new QFrame(bar);
    line->setFrameShape(QFrame::HLine);
    line->setForegroundRole(QPalette::Mid);
    auto* label = new QLabel(text, bar);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    layout->addWidget(line);
    layout->addWidget(label);
    return bar;
}

// The column dividers: one hairline in the primary colour at a low opacity.
class HairlineHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::shared().primary(0.1));
    }
};

class ColumnSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter calls this when widgets are added, which is how the custom divider replaces the
    // style's own.
    QSplitterHandle* createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

ContentView::ContentView(AppModel* model, TranscriptWorkspace* transcript, AppUpdateController* updates,
                         const PageFactories& factories, QWidget* parent)
    : QWidget(parent), m_model(model), m_transcript(transcript), m_updates(updates), m_factories(factories),
      m_videoTools(new VideoToolsWorkspace(this))
{
    setObjectName(QStringLiteral("contentView"));
    m_splitter = new ColumnSplitter(Qt::Horizontal, this);
    // Dragging a divider stops at a column's minimum width instead of folding the column away.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(1);

    m_sidebar = new Sidebar(m_videoTools, m_splitter);
    m_sidebar->setMinimumWidth(175);
    m_sidebar->setMaximumWidth(225);

    m_pages = new QStackedWidget(m_splitter);
    m_pages->setObjectName(QStringLiteral("pageColumn"));
    m_pages->setMinimumWidth(400);

    m_details = new QStackedWidget(m_splitter);
    m_details->setObjectName(QStringLiteral("detailColumn"));
    m_details->setMinimumWidth(245);
    m_details->setMaximumWidth(350);

    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_pages);
    m_splitter->addWidget(m_details);
    // Extra window width goes to the page column; the sidebar and the detail column keep their
    // widths as far as possible.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    // The starting widths respect the limits above: 195 lies in 175–225, 630 is over 400 and 290
    // lies in 245–350.
    m_splitter->setSizes({195, 630, 290});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    // The sidebar already shows this selection, so the handler does the work of setSection()
    // without setting the selection again.
    connect(m_sidebar, &Sidebar::selectionChanged, this, [this](const std::optional<WorkspacePage>& page) {
        m_section = page;
        showSection(true);
        Q_EMIT sectionChanged();
    });
    // The model may be null: the view then works without download requests, and the quality bar
    // stays hidden.
    if (m_model) {
        // Only values after this point count: the identifier present now is not a request.
        connect(m_model, &AppModel::downloaderRequestIDChanged, this,
                [this] { setSection(WorkspacePage::download()); });
        connect(m_model->analysis(), &LinkAnalysisModel::videoChanged, this, &ContentView::refreshQualityBar);
    }

    m_sidebar->setSelection(m_section);
    // The first page is put up without a fade, since there is no earlier page to leave.
    showSection(false);
}

ContentView::~ContentView() = default;

// The signal is emitted even if the section is the same as before. An empty value is passed on to
// the sidebar, while shownPage() falls back to the download page.
void ContentView::setSection(const std::optional<WorkspacePage>& page)
{
    m_section = page;
    m_sidebar->setSelection(page);
    showSection(true);
    Q_EMIT sectionChanged();
}

void ContentView::showSection(bool animated)
{
    const WorkspacePage page = shownPage();
    QWidget* content = pageWidget(page);
    QWidget* detail = detailWidget(page);
    if (animated) {
        // The fades must start before the stacks switch, because crossFade() takes its picture
        // from the widget that is still current.
        crossFade(m_pages, content);
        crossFade(m_details, detail);
    }
    m_pages->setCurrentWidget(content);
    m_details->setCurrentWidget(detail);
}

QWidget* ContentView::pageWidget(const WorkspacePage& page)
{
    // Returning the cached widget keeps one widget per page. A new one is also added to the stack,
    // which becomes its parent and owner.
    if (QWidget* existing = m_pageWidgets.value(page))
        return existing;
    QWidget* widget = makePage(page);
    widget->setObjectName(QStringLiteral("page:") + page.key());
    m_pageWidgets.insert(page, widget);
    m_pages->addWidget(widget);
    return widget;
}

QWidget* ContentView::detailWidget(const WorkspacePage& page)
{
    if (QWidget* existing = m_detailWidgets.value(page))
        return existing;
    QWidget* widget = makeDetail(page);
    widget->setObjectName(QStringLiteral("detail:") + page.key());
    m_detailWidgets.insert(page, widget);
    m_details->addWidget(widget);
    return widget;
}

QWidget* ContentView::makePage(const WorkspacePage& page)
{
    QWidget* made = nullptr;
    // An unset factory and a factory that returns null both leave made null, so both end at the
    // placeholder below.
    switch (page.kind) {
    case WorkspacePage::Kind::download:
        if (m_factories.download)
            made = m_factories.download(*this);
        break;
    case WorkspacePage::Kind::transcript:
        if (m_factories.transcript)
            made = m_factories.transcript(*this);
        break;
    case WorkspacePage::Kind::converter:
        if (m_factories.converter)
            made = m_factories.converter(*this);
        break;
    case WorkspacePage::Kind::recipes:
        if (m_factories.recipes)
            made = m_factories.recipes(*this);
        break;
    case WorkspacePage::Kind::settings:
        if (m_factories.settings)
            made = m_factories.settings(*this);
        break;
    case WorkspacePage::Kind::tool:
        // One kind covers all the tools, so the factory is also told which tool to build for.
        if (m_factories.tool)
            made = m_factories.tool(*this, page.tool);
        break;
    }
    if (!made)
        return new PlaceholderPage(page.title(), page.symbol());
    // The converter page is wrapped so that it can scroll when it is taller than the column. The
    // scroll area is then what the cache holds and what currentPage() returns, not the factory's
    // widget. A placeholder has already been returned above and is not wrapped.
    if (page.kind == WorkspacePage::Kind::converter) {
        auto* scroll = new QScrollArea();
        scroll->setFrameShape(QFrame::NoFrame);
        // The inner page follows the width of the column instead of keeping its own size.
        scroll->setWidgetResizable(true);
        scroll->setWidget(made);
        return scroll;
    }
    return made;
}

QWidget* ContentView::makeDetail(const WorkspacePage& page)
{
    QWidget* made = nullptr;
    // The download and converter panels come from their accessors, so the router and outside
    // callers share one frame whichever asks first. The other panels are made here and kept by
    // detailWidget().
    switch (page.kind) {
    case WorkspacePage::Kind::download:
        return qualityPanel();
    case WorkspacePage::Kind::converter:
        return converterOptionsPanel();
    case WorkspacePage::Kind::recipes:
        return makeRecipesHintPanel();
    case WorkspacePage::Kind::transcript:
        if (m_factories.transcriptHelp)
            made = m_factories.transcriptHelp(*this);
        if (!made)
            made = new PlaceholderPage(QStringLiteral("From captions to text"), QStringLiteral("text.bubble.fill"));
        return made;
    case WorkspacePage::Kind::settings:
        if (m_factories.settingsDetail)
            made = m_factories.settingsDetail(*this);
        if (!made)
            made = new PlaceholderPage(QStringLiteral("About"), QStringLiteral("info.circle"));
        return made;
    case WorkspacePage::Kind::tool:
        if (m_factories.toolOptions)
            made = m_factories.toolOptions(*this, page.tool);
        if (!made)
            made = new PlaceholderPage(QStringLiteral("Options"), page.symbol());
        return made;
    }
    return new PlaceholderPage(page.title(), page.symbol());
}

DetailPanelFrame* ContentView::qualityPanel()
{
    // The frame is stored before the factories run, so a factory that calls qualityPanel() gets
    // this frame instead of starting a second build.
    if (!m_qualityPanel) {
        m_qualityPanel = new DetailPanelFrame(QStringLiteral("Quality"));
        // The name is set here as well as in detailWidget(), because the accessor can be called
        // before the router has added the panel.
        m_qualityPanel->setObjectName(QStringLiteral("detail:download"));
        QWidget* content = m_factories.qualityContent ? m_factories.qualityContent(*this) : nullptr;
        m_qualityPanel->setContent(content ? content
                                           : new PlaceholderPage(QStringLiteral("Quality"), QStringLiteral("film")));
        // The panel's content carries its own large heading; the frame's small one would repeat it.
        m_qualityPanel->setTitleVisible(content == nullptr);
        QWidget* bar = m_factories.qualityBar ? m_factories.qualityBar(*this) : nullptr;
        m_qualityPanel->setActionBar(bar ? bar : barPlaceholder(QStringLiteral("Download")));
        // Video changes that came before the panel existed were ignored by refreshQualityBar(), so
        // the bar has to catch up with the current state here.
        refreshQualityBar();
    }
    return m_qualityPanel;
}

DetailPanelFrame* ContentView::converterOptionsPanel()
{
    if (!m_converterPanel) {
        m_converterPanel = new DetailPanelFrame(QStringLiteral("Output Format"));
        m_converterPanel->setObjectName(QStringLiteral("detail:converter"));
        QWidget* content = m_factories.converterOptionsContent ? m_factories.converterOptionsContent(*this) : nullptr;
        m_converterPanel->setContent(
            content ? content : new PlaceholderPage(QStringLiteral("Output Format"), QStringLiteral("film.stack")));
        // As in the quality panel, the frame's title is shown just for the placeholder.
        m_converterPanel->setTitleVisible(content == nullptr);
        QWidget* bar = m_factories.converterBar ? m_factories.converterBar(*this) : nullptr;
        m_converterPanel->setActionBar(bar ? bar : barPlaceholder(QStringLiteral("Convert")));
        // Unlike the quality bar, this one does not depend on the model and is shown from the
        // start.
        m_converterPanel->setBarVisible(true);
    }
    return m_converterPanel;
}

void ContentView::refreshQualityBar()
{
    // Before the panel is made there is nothing to update. Afterwards the bar is visible exactly
    // while the model has an analysed video.
    if (m_qualityPanel)
        m_qualityPanel->setBarVisible(m_model && m_model->analysis()->video().has_value());
}

void ContentView::setPage(const WorkspacePage& page, QWidget* widget)
{
    // The widget must be non-null and different from the one already registered for this page,
    // since the old one is deleted at the end. It goes in as given: a converter page set this way
    // gets no scroll area.
    QWidget* old = m_pageWidgets.take(page);
    widget->setObjectName(QStringLiteral("page:") + page.key());
    m_pageWidgets.insert(page, widget);
    m_pages->addWidget(widget);
    // The new widget becomes current before the old one is removed, so the column does not jump to
    // some other page in between. There is no fade and no sectionChanged, as the section itself
    // stays the same.
    if (shownPage() == page)
        m_pages->setCurrentWidget(widget);
    if (old) {
        m_pages->removeWidget(old);
        // Removing a widget from the stack does not delete it. Deferring the deletion lets the old
        // page finish an event it is still handling, for example when one of its own buttons
        // caused the replacement.
        old->deleteLater();
    }
}

QWidget* ContentView::currentPage() const
{
    return m_pages->currentWidget();
}

QWidget* ContentView::currentDetail() const
{
    return m_details->currentWidget();
}

bool ContentView::otherWorkIsRunning() const
{
    // Asks the video tools alone, whichever page is shown, and stops at the first busy one.
    // Downloads and transcripts are not consulted, so a caller that cares about those has to check
    // them separately.
    for (VideoTool tool : videotool::allCases()) {
        const VideoToolsModel* model = m_videoTools->model(tool);
        if (model->run()->isRunning() || model->editor()->isPreparingPreview() || model->editor()->isLoading())
            return true;
    }
    return false;
}
