/*
 * Lays out the download page as one scrolling column and keeps it in step with the model. The
 * build functions create the widgets once; the refresh functions then set text, visibility and
 * enabled state from what the model holds at that moment. User actions go to the model or to the
 * page-switching callback, and the model's change signals bring results back to the widgets. The
 * build functions must run before the first refresh, because the refreshes use the widget pointers
 * unchecked. While an analysis runs, a self-renewing timer keeps the elapsed seconds current.
 */
#include "pages/DownloadPage.h"

#include "app/PageFrame.h"
#include "engine/common/ByteText.h"
#include "model/AppModel.h"
#include "pages/LineLimitedLabel.h"
#include "pages/MiddleElidedLabel.h"
#include "pages/PageKit.h"
#include "pages/QueueSection.h"
#include "pages/SymbolLabel.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/ThumbnailView.h"
#include "views/downloads/RecipeDownloadControls.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using pagekit::Tone;

namespace {

// Widest content of the column, without its padding. The padding on both sides comes on top, so
// the column widget may grow to 760 + 2 × 32 = 824.
constexpr int kMaxWidth = 760;
constexpr int kPadding = 32;

} // namespace

// Builds the sections, connects the model's signals, then runs the refreshes once. The clock
// starts as the current UTC time and can be replaced through setNow.
DownloadPage::DownloadPage(AppModel* model, ShowPage showPage, QWidget* parent)
    : QWidget(parent), m_model(model), m_showPage(std::move(showPage)),
      m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    setAccessibleName(QStringLiteral("Download videos"));
    auto* outer = pagekit::column(this, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("downloadScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The canvas follows the viewport's width, so wrapping text fits the window. With the
    // horizontal bar off, content whose minimum width exceeds the viewport is cut off rather than
    // scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto* canvas = new QWidget(scroll);
    auto* centre = pagekit::row(canvas, 0);
    auto* columnWidget = new QWidget(canvas);
    columnWidget->setObjectName(QStringLiteral("downloadColumn"));
    columnWidget->setMaximumWidth(kMaxWidth + 2 * kPadding);
    m_stack = pagekit::column(columnWidget, 24, QMargins(kPadding, kPadding, kPadding, kPadding));
    m_stack->setAlignment(Qt::AlignTop);
    // The column has the one non-zero stretch factor, so it takes the width first. Once it reaches
    // its maximum, the two zero stretches share the rest and centre it: a 1000 wide canvas leaves
    // 88 on either side of 824.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    // QScrollArea expects the widget to have its layout by the time it is set. Sections added
    // afterwards still enlarge the canvas through that layout.
    scroll->setWidget(canvas);

    // The order of these calls is the order on the page. The build functions take no parent;
    // adding their result to the column's layout gives it one.
    m_stack->addWidget(buildHeading());
    m_stack->addWidget(buildLinkSection());
    m_hint = pagekit::text(QStringLiteral("YouTube, X, Pinterest, Vimeo, Reddit, and more"),
                           Theme::font(TextStyle::caption), Tone::tertiary, columnWidget);
    m_hint->setObjectName(QStringLiteral("supportedSitesHint"));
    m_stack->addWidget(m_hint);
    m_stack->addWidget(buildSummaryCard());
    m_stack->addWidget(buildDestinationRow());
    // The retry callback captures the model pointer, not the page, so it relies on the model's
    // lifetime alone.
    m_queue = new QueueSection(
        m_model->queue(), m_model->converter(), [model = m_model] { model->retryAfterYouTubeSignIn(); }, m_showPage,
        columnWidget);
    m_queue->setObjectName(QStringLiteral("queueSection"));
    m_stack->addWidget(m_queue);
    m_stack->addStretch(1);

    connect(m_model->analysis(), &LinkAnalysisModel::linkTextChanged, this, &DownloadPage::refreshLinkText);
    connect(m_model->analysis(), &LinkAnalysisModel::isAnalyzingChanged, this, &DownloadPage::refreshAnalysis);
    connect(m_model->analysis(), &LinkAnalysisModel::analysisMessageChanged, this, &DownloadPage::updateElapsed);
    connect(m_model->analysis(), &LinkAnalysisModel::analysisStartedAtChanged, this, &DownloadPage::refreshAnalysis);
    // A video that arrives or goes away affects three things: which sections are visible, which
    // form the status line takes, and what the summary card says.
    connect(m_model->analysis(), &LinkAnalysisModel::videoChanged, this, [this] {
        refreshLayout();
        refreshAnalysis();
        refreshSummary();
    });
    // The layout depends on whether there are jobs at all: it follows rows coming and going, not ticks.
    connect(m_model->queue()->listModel(), &QAbstractItemModel::rowsInserted, this, &DownloadPage::refreshLayout);
    connect(m_model->queue()->listModel(), &QAbstractItemModel::rowsRemoved, this, &DownloadPage::refreshLayout);
    connect(m_model->queue()->listModel(), &QAbstractItemModel::modelReset, this, &DownloadPage::refreshLayout);
    // The sign-in button depends on both the error and the needs-session flag, so either signal
    // rereads the notices, whichever comes first.
    connect(m_model->analysis(), &LinkAnalysisModel::analysisErrorChanged, this, &DownloadPage::refreshNotices);
    connect(m_model->analysis(), &LinkAnalysisModel::analysisNeedsSessionChanged, this, &DownloadPage::refreshNotices);
    // The recipe problem and the subtitle notice are read from the app model, and a changed
    // download choice is a reason to read them again.
    connect(m_model, &AppModel::downloadChoiceChanged, this, &DownloadPage::refreshNotices);
    connect(m_model->recipeSelection(), &RecipeSelectionModel::downloadDirectoryChanged, this,
            &DownloadPage::refreshDestination);

    // The connections report later changes only. These calls show what the model already holds,
    // including an analysis that was under way before the page existed, for which refreshAnalysis
    // starts the timer.
    refreshLinkText();
    refreshLayout();
    refreshAnalysis();
    refreshNotices();
    refreshSummary();
    refreshDestination();
}

DownloadPage::~DownloadPage() = default;

// Replaces the clock behind the elapsed count and, during an analysis, rewrites the line and
// re-arms the timer at once. The new clock must be callable, because it is called without a check.
void DownloadPage::setNow(Now now)
{
    m_now = std::move(now);
    updateElapsed();
}

// The subtitle is created empty here; refreshLayout fills it, since its wording depends on the
// queue.
QWidget* DownloadPage::buildHeading()
{
    auto* heading = new QWidget();
    heading->setObjectName(QStringLiteral("downloadHeading"));
    auto* layout = pagekit::row(heading, 16);
    auto* texts = new QWidget(heading);
    auto* column = pagekit::column(texts, 7);
    QLabel* title = pagekit::text(QStringLiteral("Download videos"),
                                  pagekit::tracked(Theme::systemFont(26, QFont::DemiBold), -0.6), Tone::primary, texts);
    title->setAccessibleName(QStringLiteral("Download videos"));
    m_subtitle = pagekit::wrappingText(QString(), Theme::font(TextStyle::callout), Tone::secondary, texts);
    m_subtitle->setObjectName(QStringLiteral("headingSubtitle"));
    column->addWidget(title);
    column->addWidget(m_subtitle);
    layout->addWidget(texts, 1, Qt::AlignTop);

    // The recipe menu and badge; "Manage recipes…" opens the recipes page.
    auto* recipes = new RecipeDownloadControls(
        m_model->recipeSelection(),
        [this] {
            // The callback may be empty, in which case choosing to manage recipes does nothing
            // here.
            if (m_showPage)
                m_showPage(WorkspacePage::recipes());
        },
        heading);
    layout->addWidget(recipes, 0, Qt::AlignTop | Qt::AlignRight);
    return heading;
}

// Builds the link card, the status line, the notices, the error card and the sign-in button, top
// to bottom. The last four widgets in the column start without a decision on whether they show;
// refreshNotices makes it before the constructor ends.
QWidget* DownloadPage::buildLinkSection()
{
    auto* section = new QWidget();
    section->setObjectName(QStringLiteral("linkSection"));
    auto* column = pagekit::column(section, 10);

    QBoxLayout* cardLayout = nullptr;
    QuietSurface* linkCard = pagekit::card(14, cardLayout, false, 12, QMargins(16, 12, 10, 12), section);
    linkCard->setObjectName(QStringLiteral("linkCard"));
    auto* linkSymbol = new SymbolView(QStringLiteral("link"), 15, linkCard);
    linkSymbol->setWeight(QFont::Medium);
    linkSymbol->setTone(SymbolView::Tone::secondary);
    m_field = new LinkField(linkCard);
    m_field->setObjectName(QStringLiteral("linkField"));
    m_analyze = new PrimaryButton(QStringLiteral("Analyze"), linkCard);
    m_analyze->setObjectName(QStringLiteral("analyzeButton"));
    m_analyze->setAccessibleName(QStringLiteral("Analyze"));
    // The label keeps one size whether it reads "Analyze" or "Analyzing" with the progress indicator.
    m_analyze->setText(QStringLiteral("Analyzing"));
    m_analyze->setBusy(true);
    // The hint is read while the button has its longer text and its busy state, with 90 as the
    // floor: a hint of 104 gives 104, a hint of 80 gives 90. The idle state is put back right
    // after.
    m_analyze->setMinimumWidth(qMax(m_analyze->sizeHint().width(), 90));
    m_analyze->setBusy(false);
    m_analyze->setText(QStringLiteral("Analyze"));
    // A fixed policy takes the size hint, raised to the minimum width set above, so the shorter
    // idle text does not shrink the button.
    m_analyze->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    cardLayout->addWidget(linkSymbol, 0, Qt::AlignVCenter);
    cardLayout->addWidget(m_field, 1, Qt::AlignVCenter);
    cardLayout->addWidget(m_analyze, 0, Qt::AlignVCenter);
    column->addWidget(linkCard);

    // Edits go to the model rather than staying in the field. The model's linkTextChanged then
    // leads back to the field through refreshLinkText.
    connect(m_field, &LinkField::edited, this, [this](const QString& text) { m_model->analysis()->setLinkText(text); });
    connect(m_field, &LinkField::submitted, this, [this] { m_model->analysis()->analyze(false); });
    connect(m_analyze, &QAbstractButton::clicked, this, [this] { m_model->analysis()->analyze(false); });

    // The status line: always 26 high, in one of three forms.
    m_status = new QStackedWidget(section);
    m_status->setObjectName(QStringLiteral("statusLine"));
    // The fixed height keeps everything below from moving when the form changes.
    m_status->setFixedHeight(26);
    m_statusEmpty = new QWidget(m_status);
    m_statusEmpty->setAccessibleName(QString());
    m_statusAnalyzing = new QWidget(m_status);
    auto* analyzing = pagekit::row(m_statusAnalyzing, 8);
    m_elapsed = pagekit::text(QString(), Theme::font(TextStyle::caption), Tone::secondary, m_statusAnalyzing);
    m_elapsed->setObjectName(QStringLiteral("elapsedLine"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), m_statusAnalyzing);
    m_cancel->setObjectName(QStringLiteral("cancelAnalysis"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    m_cancel->setFont(Theme::font(TextStyle::caption));
    analyzing->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    analyzing->addStretch(1);
    analyzing->addWidget(m_cancel, 0, Qt::AlignVCenter);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_model->analysis()->cancelAnalysis(); });

    auto* refreshHolder = new QWidget(m_status);
    auto* refreshRow = pagekit::row(refreshHolder, 0);
    m_refresh = new QPushButton(QStringLiteral("Refresh details"), refreshHolder);
    m_refresh->setObjectName(QStringLiteral("refreshDetails"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh details"));
    m_refresh->setFlat(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setFont(Theme::font(TextStyle::caption));
    m_refresh->setIcon(symbols::icon(QStringLiteral("arrow.clockwise"), 14, Theme::shared().secondaryText()));
    m_refresh->setForegroundRole(QPalette::PlaceholderText);
    refreshRow->addWidget(m_refresh, 0, Qt::AlignLeft | Qt::AlignVCenter);
    refreshRow->addStretch(1);
    // Passes true, where submitting the field and pressing Analyze pass false.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_model->analysis()->analyze(true); });
    // The icon is drawn in one given colour, so a theme change needs a new one. With the button as
    // the context object, the connection ends when the button is destroyed.
    connect(&Theme::shared(), &Theme::changed, m_refresh, [this] {
        m_refresh->setIcon(symbols::icon(QStringLiteral("arrow.clockwise"), 14, Theme::shared().secondaryText()));
    });

    // The order matters. The holder of the refresh button is not kept in a member: refreshAnalysis
    // reaches it as widget(2), so a page inserted before it would be shown in its place.
    m_status->addWidget(m_statusEmpty);
    m_status->addWidget(m_statusAnalyzing);
    m_status->addWidget(refreshHolder);
    column->addWidget(m_status);

    m_recipeProblem = new pagekit::SymbolLabel(QStringLiteral("info.circle"), QString(),
                                               Theme::font(TextStyle::caption), Tone::secondary, section);
    m_recipeProblem->setObjectName(QStringLiteral("recipeProblem"));
    m_subtitleNotice = new pagekit::SymbolLabel(QStringLiteral("captions.bubble"), QString(),
                                                Theme::font(TextStyle::caption), Tone::secondary, section);
    m_subtitleNotice->setObjectName(QStringLiteral("subtitleNotice"));
    column->addWidget(m_recipeProblem);
    column->addWidget(m_subtitleNotice);

    QBoxLayout* errorLayout = nullptr;
    auto* errorCard = pagekit::card(10, errorLayout, true, 0, QMargins(12, 12, 12, 12), section);
    m_errorCard = errorCard;
    m_errorCard->setObjectName(QStringLiteral("analysisError"));
    m_errorText = new pagekit::SymbolLabel(QStringLiteral("exclamationmark.circle"), QString(),
                                           Theme::font(TextStyle::callout), Tone::primary, m_errorCard);
    // Lets the user select and copy the message with the mouse or the keyboard.
    m_errorText->label()->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorLayout->addWidget(m_errorText);
    column->addWidget(m_errorCard);

    // Sits below the error card as a widget of its own, so it can stay hidden when an error has
    // nothing to do with signing in.
    m_signIn = new SecondaryButton(QStringLiteral("YouTube sign-in settings…"), section);
    m_signIn->setObjectName(QStringLiteral("analysisSignIn"));
    m_signIn->setAccessibleName(QStringLiteral("YouTube sign-in settings…"));
    m_signIn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_signIn, &QAbstractButton::clicked, this, [this] {
        if (m_showPage)
            m_showPage(WorkspacePage::settings());
    });
    column->addWidget(m_signIn, 0, Qt::AlignLeft);
    return section;
}

// Builds one card that serves two states. With a video it shows the title, the site and duration
// row and the ready line; without one it shows a title and a line of advice. All parts are created
// here, and refreshSummary switches between them.
QWidget* DownloadPage::buildSummaryCard()
{
    QBoxLayout* layout = nullptr;
    QuietSurface* card = pagekit::card(16, layout, false, 17, QMargins(14, 14, 14, 14));
    m_summary = card;
    m_summary->setObjectName(QStringLiteral("videoSummary"));
    m_thumbnail = new ThumbnailView(std::nullopt, 10, card);
    m_thumbnail->setObjectName(QStringLiteral("thumbnail"));
    m_thumbnail->setFixedSize(170, 104);
    layout->addWidget(m_thumbnail, 0, Qt::AlignVCenter);

    auto* texts = new QWidget(card);
    auto* column = pagekit::column(texts, 7);
    m_summaryTitle = new pagekit::LineLimitedLabel(2, texts);
    m_summaryTitle->setObjectName(QStringLiteral("summaryTitle"));
    m_summaryTitle->setFont(Theme::systemFont(17, QFont::DemiBold));
    column->addWidget(m_summaryTitle);

    // The row is a widget of its own, so hiding it takes the site, dot and duration away together.
    m_metaRow = new QWidget(texts);
    auto* meta = pagekit::row(m_metaRow, 8);
    const QFont caption = Theme::font(TextStyle::caption);
    m_site = pagekit::text(QString(), caption, Tone::secondary, m_metaRow);
    m_site->setObjectName(QStringLiteral("summarySite"));
    // The dot is a separate label so that it can disappear along with a missing duration.
    m_dot = pagekit::text(QStringLiteral("·"), caption, Tone::secondary, m_metaRow);
    m_duration = pagekit::text(QString(), caption, Tone::secondary, m_metaRow);
    m_duration->setObjectName(QStringLiteral("summaryDuration"));
    meta->addWidget(m_site);
    meta->addWidget(m_dot);
    meta->addWidget(m_duration);
    meta->addStretch(1);
    column->addWidget(m_metaRow);

    m_ready = pagekit::text(QStringLiteral("Ready to download"), Theme::font(TextStyle::caption, QFont::Medium),
                            Tone::secondary, texts);
    m_ready->setObjectName(QStringLiteral("summaryReady"));
    column->addWidget(m_ready);
    m_summaryDetail = new pagekit::LineLimitedLabel(2, texts);
    m_summaryDetail->setObjectName(QStringLiteral("summaryDetail"));
    m_summaryDetail->setFont(caption);
    m_summaryDetail->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_summaryDetail);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    return m_summary;
}

// Builds the folder row with empty labels; refreshDestination fills in the folder's name and path.
QWidget* DownloadPage::buildDestinationRow()
{
    m_destination = new QWidget();
    m_destination->setObjectName(QStringLiteral("destinationRow"));
    auto* column = pagekit::column(m_destination, 10);
    column->addWidget(makeSectionLabel(QStringLiteral("SAVE TO"), m_destination));

    QBoxLayout* layout = nullptr;
    QuietSurface* card = pagekit::card(13, layout, false, 12, QMargins(15, 12, 15, 12), m_destination);
    layout->addWidget(pagekit::symbolTile(QStringLiteral("folder"), 17, QFont::Normal, 34, 9, card), 0,
                      Qt::AlignVCenter);
    auto* texts = new QWidget(card);
    auto* textColumn = pagekit::column(texts, 2);
    m_folderName =
        pagekit::wrappingText(QString(), Theme::font(TextStyle::callout, QFont::Medium), Tone::primary, texts);
    m_folderName->setObjectName(QStringLiteral("folderName"));
    m_folderPath = new pagekit::MiddleElidedLabel(texts);
    m_folderPath->setObjectName(QStringLiteral("folderPath"));
    m_folderPath->setFont(Theme::font(TextStyle::caption));
    m_folderPath->setForegroundRole(QPalette::PlaceholderText);
    textColumn->addWidget(m_folderName);
    textColumn->addWidget(m_folderPath);
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    layout->addSpacing(8);
    auto* change = new SecondaryButton(QStringLiteral("Change…"), card);
    change->setObjectName(QStringLiteral("changeDownloadFolder"));
    change->setAccessibleName(QStringLiteral("Change…"));
    change->setAccessibleDescription(QStringLiteral("Change the folder downloads are saved to"));
    change->setFont(Theme::font(TextStyle::callout, QFont::Medium));
    // The labels are not touched here. A new folder reaches them through downloadDirectoryChanged,
    // which runs refreshDestination.
    connect(change, &QAbstractButton::clicked, this, [this] { m_model->recipeSelection()->chooseDownloadDirectory(); });
    layout->addWidget(change, 0, Qt::AlignVCenter);
    column->addWidget(card);
    return m_destination;
}

// Switches between the bare page and the full one. A video or at least one job counts as loaded; a
// running analysis alone does not, so with an empty queue the summary card stays hidden until the
// first video arrives. When the last job goes and there is no video, the page returns to the bare
// form with the hint.
void DownloadPage::refreshLayout()
{
    m_loaded = m_model->analysis()->video().has_value() || !m_model->queue()->jobs().isEmpty();
    m_stack->setSpacing(m_loaded ? 26 : 24);
    m_hint->setVisible(!m_loaded);
    m_summary->setVisible(m_loaded);
    m_destination->setVisible(m_loaded);
    m_queue->setVisible(m_loaded);
    // The subtitle follows the jobs alone, not m_loaded: with a video but an empty queue it still
    // reads as the first-time text.
    m_subtitle->setText(m_model->queue()->jobs().isEmpty()
                            ? QStringLiteral("Save video or audio from a link.")
                            : QStringLiteral("Add a link while your downloads continue."));
}

void DownloadPage::refreshLinkText()
{
    m_field->showText(m_model->analysis()->linkText());
}

// Sets the Analyze button, the status line and the timer from the model's analysis state. It can
// run several times during one analysis, for example when the start time changes, so each step
// must bear repeating.
void DownloadPage::refreshAnalysis()
{
    const bool analyzing = m_model->analysis()->isAnalyzing();
    m_analyze->setEnabled(!analyzing);
    m_analyze->setText(analyzing ? QStringLiteral("Analyzing") : QStringLiteral("Analyze"));
    m_analyze->setBusy(analyzing);
    m_analyze->setAccessibleName(analyzing ? QStringLiteral("Analyzing") : QStringLiteral("Analyze"));
    if (analyzing) {
        m_status->setCurrentWidget(m_statusAnalyzing);
        // Created once per analysis; a repeated call keeps the existing timer. It is single-shot
        // because each tick works out the wait for the next one.
        if (!m_elapsedTimer) {
            m_elapsedTimer = new QTimer(this);
            m_elapsedTimer->setSingleShot(true);
            connect(m_elapsedTimer, &QTimer::timeout, this, &DownloadPage::updateElapsed);
        }
        // Must follow the creation of the timer: this call writes the line and also arms the
        // timer, and without a timer the arming is skipped.
        updateElapsed();
    } else {
        // The one-second schedule exists only while an analysis runs.
        if (m_elapsedTimer) {
            // Stopping comes first so that no further tick fires before the deferred deletion.
            // Clearing the pointer at once makes scheduleElapsedTick do nothing and lets the next
            // analysis create a new timer.
            m_elapsedTimer->stop();
            m_elapsedTimer->deleteLater();
            m_elapsedTimer = nullptr;
        }
        // Refreshing details is offered when there is a video to refresh. An analysis that ends
        // without one leaves the line blank.
        m_status->setCurrentWidget(m_model->analysis()->video() ? m_status->widget(2) : m_statusEmpty);
    }
    // The card's placeholder text also depends on whether an analysis is running.
    refreshSummary();
}

// Joins the message and the whole seconds since the start, rounded down: 7900 ms gives "· 7s"
// after the message. An invalid time on either side, or a clock that reads earlier than the start,
// counts as 0s.
QString DownloadPage::elapsedText(const QString& message, const QDateTime& start, const QDateTime& now)
{
    qint64 ms = (start.isValid() && now.isValid()) ? start.msecsTo(now) : 0;
    if (ms < 0)
        ms = 0;
    return message + QStringLiteral(" · ") + QString::number(ms / 1000) + QStringLiteral("s");
}

// Returns the label's text as last written, without computing it anew. After an analysis ends, it
// still holds that analysis's last line.
QString DownloadPage::elapsedText() const
{
    return m_elapsed->text();
}

// Writes the elapsed line and arms the next tick. It is reached from refreshAnalysis, from the
// timer, from a changed message and from setNow; the last two can come when no analysis runs,
// hence the check.
void DownloadPage::updateElapsed()
{
    if (!m_model->analysis()->isAnalyzing())
        return;
    const QDateTime now = m_now();
    m_elapsed->setText(
        elapsedText(m_model->analysis()->analysisMessage(), m_model->analysis()->analysisStartedAt(), now));
    m_elapsed->setAccessibleName(m_elapsed->text());
    scheduleElapsedTick();
}

// Arms the timer for the next whole second after the start. Starting a running QTimer replaces its
// pending wait, so extra calls between ticks do not add ticks.
void DownloadPage::scheduleElapsedTick()
{
    // The model can report a new message before refreshAnalysis has created the timer. The line is
    // still written then, and refreshAnalysis arms the timer later.
    if (!m_elapsedTimer)
        return;
    // Ticks fall on whole seconds after the start, so the count turns over on time.
    const QDateTime start = m_model->analysis()->analysisStartedAt();
    // An invalid start, or one that is not in the past, leaves the full wait of 1000 ms.
    qint64 ms = start.isValid() ? start.msecsTo(m_now()) : 0;
    int wait = 1000;
    if (ms > 0)
        wait = int(1000 - ms % 1000);
    // At 3400 ms the wait is 1000 - 400 = 600, so the tick falls at 4000. At 3980 ms the remaining
    // 20 is raised to 50. A default QTimer may fire slightly early, before the count has turned
    // over, and the lower bound keeps such ticks from following one another in a tight loop.
    m_elapsedTimer->start(qBound(50, wait, 1000));
}

// Names the form now shown in the status line. Anything other than the two pages kept in members
// counts as the refresh form.
QString DownloadPage::statusForm() const
{
    if (m_status->currentWidget() == m_statusAnalyzing)
        return QStringLiteral("analyzing");
    if (m_status->currentWidget() == m_statusEmpty)
        return QStringLiteral("empty");
    return QStringLiteral("refresh");
}

QString DownloadPage::headingSubtitle() const
{
    return m_subtitle->text();
}

// Rereads all notices together. For each optional text, having a value decides visibility, and a
// missing value also empties the label, so no old message remains in a hidden widget.
void DownloadPage::refreshNotices()
{
    const std::optional<QString> problem = m_model->recipeProblem();
    m_recipeProblem->setVisible(problem.has_value());
    m_recipeProblem->setText(problem.value_or(QString()));
    const std::optional<QString> notice = m_model->recipeSubtitleNotice();
    m_subtitleNotice->setVisible(notice.has_value());
    m_subtitleNotice->setText(notice.value_or(QString()));
    const std::optional<QString>& error = m_model->analysis()->analysisError();
    m_errorCard->setVisible(error.has_value());
    m_errorText->setText(error.value_or(QString()));
    // Both conditions are needed: the needs-session flag without an error shows no button.
    m_signIn->setVisible(error.has_value() && m_model->analysis()->analysisNeedsSession());
}

// Fills the summary card for the current video, or with placeholder text when there is none. Each
// branch sets the visibility of the meta row, the ready line and the detail line, so neither
// depends on which state came before.
void DownloadPage::refreshSummary()
{
    const std::optional<VideoInfo>& video = m_model->analysis()->video();
    if (video) {
        m_thumbnail->setUrl(video->thumbnailURL);
        m_summaryTitle->setFullText(video->title);
        m_site->setText(video->site);
        // Without a duration the dot is hidden too; otherwise the row would end in a separator
        // with nothing after it.
        const bool hasDuration = video->duration.has_value();
        m_dot->setVisible(hasDuration);
        m_duration->setVisible(hasDuration);
        m_duration->setText(hasDuration ? ByteText::time(*video->duration) : QString());
        m_metaRow->show();
        m_ready->show();
        m_summaryDetail->hide();
        m_summary->setAccessibleName(video->title);
    } else {
        // Drops the previous video's picture address along with its text.
        m_thumbnail->setUrl(std::nullopt);
        const bool analyzing = m_model->analysis()->isAnalyzing();
        // Without a video, refreshLayout shows this card only if the queue has jobs, which is why
        // the wording speaks of the next video and of current downloads.
        m_summaryTitle->setFullText(analyzing ? QStringLiteral("Getting your next video ready")
                                              : QStringLiteral("Add another video"));
        m_summaryDetail->setFullText(analyzing ? QStringLiteral("Your current downloads continue below.")
                                               : QStringLiteral("Paste a link and choose Analyze to see its formats."));
        m_metaRow->hide();
        m_ready->hide();
        m_summaryDetail->show();
        // Uses the full title rather than the possibly shortened text on screen, so assistive
        // tools read all of it.
        m_summary->setAccessibleName(m_summaryTitle->fullText());
    }
}

// Shows the last folder of the path as the name, above the whole path. Cleaning the path first
// removes a trailing slash, after which fileName would be empty: "/home/me/Videos/" gives
// "Videos".
void DownloadPage::refreshDestination()
{
    const QString path = m_model->recipeSelection()->downloadDirectoryPath();
    const QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    // A root such as "/" has no last component, so the path itself stands in for the name.
    m_folderName->setText(name.isEmpty() ? path : name);
    m_folderPath->setFullText(QDir::toNativeSeparators(path));
}
