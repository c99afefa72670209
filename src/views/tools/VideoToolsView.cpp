#include "views/tools/VideoToolsView.h"

#include "tools/CompressionOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoTool.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/RecentOutputRow.h"
#include "views/tools/RecentOutputsView.h"
#include "views/tools/ToolActivityCard.h"
#include "views/tools/ToolsEmptyState.h"
#include "views/tools/ToolsSection.h"
#include "views/tools/ToolsStyle.h"
#include "views/tools/VideoEditorPanel.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kMaxWidth = 760;
constexpr int kPadding = 32;
// Room kept between a card brought into view and the edge of the page's visible part.
constexpr int kRevealMargin = 16;

bool hasSecondFile(VideoTool tool)
{
    return tool == VideoTool::replaceAudio || tool == VideoTool::subtitles;
}

// A quiet card of the given radius holding a row laid out with the given spacing and padding.
QuietSurface* rowCard(qreal radius, int spacing, const QMargins& padding, QHBoxLayout*& layout, QWidget* parent)
{
    auto* card = new QuietSurface(radius, false, parent);
    layout = viewkit::row(card, spacing, padding);
    return card;
}

} // namespace

VideoToolsView::VideoToolsView(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    const VideoTool tool = m_model.selected();
    setObjectName(QStringLiteral("videoToolsView"));
    setWindowTitle(videotool::title(tool));
    setAccessibleName(videotool::title(tool));

    auto* outer = viewkit::column(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setBackgroundRole(QPalette::Window);
    outer->addWidget(m_scroll);

    auto* page = new QWidget(m_scroll);
    page->setBackgroundRole(QPalette::Window);
    auto* centre = viewkit::row(page, 0);
    auto* columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(kMaxWidth + 2 * kPadding);
    m_column = viewkit::column(columnWidget, 28, QMargins(kPadding, kPadding, kPadding, kPadding));
    m_column->setAlignment(Qt::AlignTop);
    centre->addWidget(columnWidget, 1);
    m_scroll->setWidget(page);

    m_column->addWidget(buildHeader(columnWidget));
    m_column->addWidget(buildSourceSection(columnWidget));

    // Editor panel, made while there is an input.
    m_editorSection = new ToolsSection(ToolsSection::Entrance::fade, columnWidget);
    m_editorSection->setObjectName(QStringLiteral("editorSlot"));
    m_column->addWidget(m_editorSection);

    m_activitySection = new ToolsSection(ToolsSection::Entrance::fromBottom, columnWidget);
    m_activitySection->setObjectName(QStringLiteral("activitySlot"));
    m_activity = new ToolActivityCard(*m_model.run(), m_model.selected(), m_activitySection);
    m_activitySection->setContent(m_activity);
    m_column->addWidget(m_activitySection);

    if (tool == VideoTool::compress) {
        m_recent = new RecentOutputsView(m_model, columnWidget);
        m_column->addWidget(m_recent);
    }

    m_refresh->follow(&m_model, &VideoToolsModel::inputsChanged, &VideoToolsModel::secondaryChanged);
    m_refresh->follow(m_model.run(), &ToolRunModel::isRunningChanged, &ToolRunModel::errorChanged,
                      &ToolRunModel::resultsChanged, &ToolRunModel::missedTargetChanged);

    // The run's news comes into view. The card grows into its place (and the page with it) over several
    // turns of the event loop, and the page around it may still settle after that: every change of the
    // page's height or of the card's place is followed until the user scrolls (a scroll bar action: the
    // wheel, the keys, the bar) or moves the focus into the page.
    connect(m_model.run(), &ToolRunModel::reported, this, &VideoToolsView::revealReport);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &VideoToolsView::scheduleFollowReport);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { m_followingReport = false; });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && isAncestorOf(now))
            m_followingReport = false;
    });
    m_activitySection->installEventFilter(this);
    refresh();
}

// The tool's title and summary.
QWidget* VideoToolsView::buildHeader(QWidget* parent)
{
    const VideoTool tool = m_model.selected();
    auto* header = new QWidget(parent);
    auto* headerColumn = viewkit::column(header, 7);
    QFont titleFont = Theme::systemFont(29, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.7);
    m_title = viewkit::text(videotool::title(tool), titleFont, viewkit::Tone::primary, header);
    m_title->setObjectName(QStringLiteral("toolTitle"));
    m_summary = viewkit::wrappingText(videotool::summary(tool), Theme::font(TextStyle::callout),
                                      viewkit::Tone::secondary, header);
    m_summary->setObjectName(QStringLiteral("toolSummary"));
    ToolsStyle::paintQuiet(m_summary);
    headerColumn->addWidget(m_title);
    headerColumn->addWidget(m_summary);
    return header;
}

// The source: the empty state, the header with the choose button, the input rows and, for the tools
// that take one, the second file row.
QWidget* VideoToolsView::buildSourceSection(QWidget* parent)
{
    const VideoTool tool = m_model.selected();
    const bool merge = tool == VideoTool::merge;
    auto* source = new QWidget(parent);
    source->setObjectName(QStringLiteral("sourceSection"));
    auto* sourceColumn = viewkit::column(source, 13);
    m_empty = new ToolsEmptyState(tool, source);
    connect(m_empty, &ToolsEmptyState::chooseRequested, this, [this] { m_model.chooseInputs(); });
    sourceColumn->addWidget(m_empty);

    m_sourceHeader = new QWidget(source);
    m_sourceHeader->setObjectName(QStringLiteral("sourceHeader"));
    auto* headerRow = viewkit::row(m_sourceHeader, 8);
    m_sourceLabel = viewkit::text(merge ? QStringLiteral("Videos to merge") : QStringLiteral("Source video"),
                                  Theme::systemFont(13, QFont::DemiBold), viewkit::Tone::primary, m_sourceHeader);
    headerRow->addWidget(m_sourceLabel, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    m_sourceButton =
        new SecondaryButton(merge ? QStringLiteral("Add videos…") : QStringLiteral("Change video…"), m_sourceHeader);
    m_sourceButton->setObjectName(QStringLiteral("chooseMoreInputs"));
    m_sourceButton->setAccessibleName(m_sourceButton->text());
    connect(m_sourceButton, &QAbstractButton::clicked, this, [this] { m_model.chooseInputs(); });
    headerRow->addWidget(m_sourceButton, 0, Qt::AlignVCenter);
    sourceColumn->addWidget(m_sourceHeader);

    m_inputsHolder = new QWidget(source);
    m_inputsLayout = viewkit::column(m_inputsHolder, 13);
    sourceColumn->addWidget(m_inputsHolder);

    if (hasSecondFile(tool)) {
        buildSecondFileRow(source);
        sourceColumn->addWidget(m_secondRow);
    }
    return source;
}

void VideoToolsView::buildSecondFileRow(QWidget* parent)
{
    const bool subtitles = m_model.selected() == VideoTool::subtitles;
    QHBoxLayout* layout = nullptr;
    m_secondRow = rowCard(10, 12, QMargins(14, 14, 14, 14), layout, parent);
    m_secondRow->setObjectName(QStringLiteral("secondFileRow"));
    auto* symbol =
        new SymbolView(subtitles ? QStringLiteral("captions.bubble") : QStringLiteral("music.note"), 13, m_secondRow);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* label = new viewkit::ElidedLabel(Qt::ElideMiddle, m_secondRow);
    label->setObjectName(QStringLiteral("secondFileName"));
    label->setFont(Theme::font(TextStyle::callout));
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_secondLabel = label;
    layout->addWidget(label, 1, Qt::AlignVCenter);
    m_secondButton = new SecondaryButton(QStringLiteral("Choose…"), m_secondRow);
    m_secondButton->setObjectName(QStringLiteral("chooseSecondary"));
    m_secondButton->setAccessibleName(subtitles ? QStringLiteral("Choose subtitle file…")
                                                : QStringLiteral("Choose replacement audio…"));
    connect(m_secondButton, &QAbstractButton::clicked, this, [this] { m_model.chooseSecondary(); });
    layout->addWidget(m_secondButton, 0, Qt::AlignVCenter);
}

QWidget* VideoToolsView::makeInputRow(int index, const QString& path)
{
    QHBoxLayout* layout = nullptr;
    QuietSurface* row = rowCard(10, 10, QMargins(14, 0, 14, 0), layout, m_inputsHolder);
    row->setObjectName(QStringLiteral("inputRow"));
    row->setFixedHeight(44);
    auto* symbol = new SymbolView(QStringLiteral("film"), 13, row);
    symbol->setTone(SymbolView::Tone::secondary);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* name = new viewkit::ElidedLabel(Qt::ElideMiddle, row);
    name->setObjectName(QStringLiteral("inputName"));
    name->setFont(Theme::font(TextStyle::callout));
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setFullText(QFileInfo(path).fileName());
    layout->addWidget(name, 1, Qt::AlignVCenter);
    auto* remove = new SecondaryButton(QString(), row);
    remove->setObjectName(QStringLiteral("removeInput"));
    remove->setSymbol(QStringLiteral("xmark"));
    remove->setToolTip(QStringLiteral("Remove video"));
    remove->setAccessibleName(QStringLiteral("Remove video"));
    remove->setAccessibleDescription(QFileInfo(path).fileName());
    remove->setEnabled(!m_model.run()->isRunning());
    connect(remove, &QAbstractButton::clicked, this, [this, index, path] {
        QStringList inputs = m_model.inputs();
        // The row stands for this file at this place; a list changed meanwhile is left alone.
        if (index < inputs.size() && inputs.at(index) == path) {
            inputs.removeAt(index);
            m_model.setInputs(inputs);
        }
    });
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

void VideoToolsView::rebuildInputRows(const QStringList& inputs)
{
    for (QWidget* row : std::as_const(m_inputRows)) {
        m_inputsLayout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_inputRows.clear();
    // Merge lists its clips in the editor panel, in their order.
    if (m_model.selected() != VideoTool::merge) {
        for (int i = 0; i < inputs.size(); ++i) {
            QWidget* row = makeInputRow(i, inputs.at(i));
            m_inputsLayout->addWidget(row);
            m_inputRows << row;
        }
    }
    m_shownInputs = inputs;
}

void VideoToolsView::refreshNow()
{
    m_refresh->flush();
    m_activity->refreshNow();
}

void VideoToolsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (std::exchange(m_revealWhenShown, false))
        revealReport();
    // The model probes the first input whenever the inputs change; coming back to a compress page whose
    // probe failed (or never arrived) tries again.
    if (m_model.selected() == VideoTool::compress && !m_model.inputs().isEmpty() &&
        !m_model.compression()->activeInfo())
        m_model.compression()->refreshInfo();
}

void VideoToolsView::refresh()
{
    const QStringList inputs = m_model.inputs();
    const bool running = m_model.run()->isRunning();
    const bool hasInputs = !inputs.isEmpty();

    m_empty->setVisible(!hasInputs);
    m_sourceHeader->setVisible(hasInputs);
    m_sourceButton->setEnabled(!running);
    if (inputs != m_shownInputs)
        rebuildInputRows(inputs);
    m_inputsHolder->setVisible(!m_inputRows.isEmpty());
    for (QWidget* row : std::as_const(m_inputRows)) {
        if (auto* remove = row->findChild<SecondaryButton*>(QStringLiteral("removeInput")))
            remove->setEnabled(!running);
    }

    if (m_secondRow) {
        const QString secondary = m_model.secondary();
        const bool subtitles = m_model.selected() == VideoTool::subtitles;
        const QString placeholder =
            subtitles ? QStringLiteral("No subtitle file selected") : QStringLiteral("No replacement audio selected");
        static_cast<viewkit::ElidedLabel*>(m_secondLabel)
            ->setFullText(secondary.isEmpty() ? placeholder : QFileInfo(secondary).fileName());
        m_secondButton->setEnabled(!running);
    }

    // The editor panel and the activity card come and go animated (not under Reduce Motion); the panel
    // is made anew for each stretch with an input, the card is the same one throughout.
    if (hasInputs && !m_editor) {
        m_editor = new VideoEditorPanel(m_model, m_editorSection);
        m_editor->setObjectName(QStringLiteral("videoEditorPanel"));
        m_editorSection->setContent(m_editor);
        m_editorSection->setShown(true);
    } else if (!hasInputs && m_editor) {
        m_editor = nullptr;
        m_editorSection->dismissContent();
    }

    if (ToolActivityCard::isShownFor(*m_model.run(), m_model.selected()))
        m_activity->refreshNow();
    m_activitySection->setShown(ToolActivityCard::isShownFor(*m_model.run(), m_model.selected()));
}

bool VideoToolsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_activitySection && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        scheduleFollowReport();
    return QWidget::eventFilter(watched, event);
}

void VideoToolsView::revealReport()
{
    if (!isVisible()) {
        m_revealWhenShown = true;
        return;
    }
    m_followingReport = true;
    // The card shows now rather than at the refresh of the next turn; it has its place once laid out.
    m_refresh->flush();
    scheduleFollowReport();
}

// Layout changes come in the middle of laying the page out: the page scrolls once they are done.
void VideoToolsView::scheduleFollowReport()
{
    if (!m_followingReport || std::exchange(m_followQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followQueued = false;
            followReport();
        },
        Qt::QueuedConnection);
}

// What the news is shown in: the activity card while the page shows it; else, on the compress page, the
// newest recent output (the card leaves when a compression ends well).
QWidget* VideoToolsView::reportTarget() const
{
    if (ToolActivityCard::isShownFor(*m_model.run(), m_model.selected()))
        return m_activitySection;
    if (m_recent && !m_recent->rows().isEmpty())
        return m_recent->rows().first();
    return nullptr;
}

void VideoToolsView::followReport()
{
    if (!m_followingReport)
        return;
    QWidget* target = reportTarget();
    if (!target || !target->isVisibleTo(m_scroll->widget()))
        return;
    const int top = target->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - kRevealMargin;
    const int bottom = top + target->height() + 2 * kRevealMargin;
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int visible = m_scroll->viewport()->height();
    int value = bar->value();
    // A card taller than the visible part shows its top.
    if (top < value || bottom - top > visible)
        value = top;
    else if (bottom > value + visible)
        value = bottom - visible;
    bar->setValue(value);
}
