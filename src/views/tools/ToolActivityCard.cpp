/*
 * Shows the state of a tool run in three blocks, for progress, error and results, each hidden when
 * it has nothing to show. Changes in the model reach refresh() through m_refresh, and refresh()
 * reads everything from the model again instead of relying on which signal came. Result rows are
 * the exception to plain rewriting: m_shownResults and m_shownMissed record what the rows stand
 * for, and rebuildResults() runs only when that no longer fits.
 */
#include "views/tools/ToolActivityCard.h"

#include "engine/common/ByteText.h"
#include "platform/DesktopServices.h"
#include "tools/ToolRunModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SmoothProgressRow.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ToolsStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// One output of the last run: its name and a button that shows it in the file manager.
QWidget* resultRow(const QString& path, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("resultRow"));
    auto* layout = viewkit::row(row, 8);
    auto* mark = new SymbolView(QStringLiteral("checkmark.circle.fill"), 13, row);
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    const QString name = QFileInfo(path).fileName();
    auto* label = new viewkit::ElidedLabel(Qt::ElideMiddle, row);
    label->setObjectName(QStringLiteral("resultName"));
    label->setFont(Theme::font(TextStyle::callout));
    label->setFullText(name);
    // Lets the layout shrink the name below its full width, so a long one is shortened and the
    // button keeps its place.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    auto* reveal = new SecondaryButton(QStringLiteral("Show in Folder"), row);
    reveal->setObjectName(QStringLiteral("revealResult"));
    // The buttons of several rows carry the same text, so the accessible name tells them apart by
    // file.
    reveal->setAccessibleName(QStringLiteral("Show ") + name + QStringLiteral(" in Folder"));
    // The stored path goes to the file manager as it is, whether or not the file is still there.
    QObject::connect(reveal, &QAbstractButton::clicked, row,
                     [path] { platform::DesktopServices::shared().reveal(path); });
    layout->addWidget(reveal, 0, Qt::AlignVCenter);
    return row;
}

// The output of a compression that came out larger than its target: what it is, and where.
QWidget* missedTargetRow(const ToolRunModel::MissedTarget& missed, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("resultRow"));
    auto* layout = viewkit::row(row, 8);
    auto* mark = new SymbolView(QStringLiteral("exclamationmark.circle"), 13, row);
    mark->setTone(SymbolView::Tone::secondary);
    layout->addWidget(mark, 0, Qt::AlignVCenter);
    auto* label = viewkit::wrappingText(ToolActivityCard::missedTargetText(missed), Theme::font(TextStyle::callout),
                                        viewkit::Tone::primary, row);
    label->setObjectName(QStringLiteral("resultDetails"));
    // The text contains a file suffix and a typed target; by default a QLabel would read anything
    // that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label, 1, Qt::AlignVCenter);
    const QString name = QFileInfo(missed.file).fileName();
    auto* reveal = new SecondaryButton(QStringLiteral("Show in Folder"), row);
    reveal->setObjectName(QStringLiteral("revealResult"));
    reveal->setAccessibleName(QStringLiteral("Show ") + name + QStringLiteral(" in Folder"));
    QObject::connect(reveal, &QAbstractButton::clicked, row,
                     [path = missed.file] { platform::DesktopServices::shared().reveal(path); });
    layout->addWidget(reveal, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

ToolActivityCard::ToolActivityCard(ToolRunModel& model, VideoTool tool, QWidget* parent)
    : QWidget(parent), m_model(model), m_tool(tool), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("toolActivityCard"));
    auto* outer = viewkit::column(this, 0);
    auto* card = new QuietSurface(14, false, this);
    outer->addWidget(card);
    auto* layout = viewkit::column(card, 12, QMargins(18, 18, 18, 18));

    // Progress.
    m_progressBlock = new QWidget(card);
    m_progressBlock->setObjectName(QStringLiteral("activityProgress"));
    auto* progressColumn = viewkit::column(m_progressBlock, 6);
    m_progress = new SmoothProgressRow(QString(), std::nullopt, true, QStringLiteral("Working"), m_progressBlock);
    progressColumn->addWidget(m_progress);
    m_bytes = viewkit::text(QString(), Theme::font(TextStyle::caption), viewkit::Tone::secondary, m_progressBlock);
    m_bytes->setObjectName(QStringLiteral("bytesWritten"));
    ToolsStyle::paintQuiet(m_bytes);
    progressColumn->addWidget(m_bytes);
    layout->addWidget(m_progressBlock);

    // Error.
    m_errorBlock = new QWidget(card);
    m_errorBlock->setObjectName(QStringLiteral("activityError"));
    auto* errorRow = viewkit::row(m_errorBlock, 7);
    auto* errorSymbol = new SymbolView(QStringLiteral("exclamationmark.circle"), 13, m_errorBlock);
    errorSymbol->setTone(SymbolView::Tone::secondary);
    errorRow->addWidget(errorSymbol, 0, Qt::AlignTop);
    m_error = viewkit::wrappingText(QString(), Theme::font(TextStyle::callout), viewkit::Tone::secondary, m_errorBlock);
    m_error->setObjectName(QStringLiteral("activityErrorText"));
    // Lets the user select the error text and copy it, also by keyboard.
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    errorRow->addWidget(m_error, 1);
    layout->addWidget(m_errorBlock);

    // Results.
    m_resultsBlock = new QWidget(card);
    m_resultsBlock->setObjectName(QStringLiteral("activityResults"));
    auto* resultsColumn = viewkit::column(m_resultsBlock, 8);
    m_resultsTitle =
        viewkit::text(QString(), Theme::systemFont(15, QFont::DemiBold), viewkit::Tone::primary, m_resultsBlock);
    m_resultsTitle->setObjectName(QStringLiteral("resultsTitle"));
    resultsColumn->addWidget(m_resultsTitle);
    m_resultRows = viewkit::column(nullptr, 6);
    resultsColumn->addLayout(m_resultRows);
    layout->addWidget(m_resultsBlock);

    // Connected after the blocks are built, because refresh() writes to widgets of all three.
    m_refresh->follow(&m_model, &ToolRunModel::isRunningChanged, &ToolRunModel::phaseChanged,
                      &ToolRunModel::progressChanged, &ToolRunModel::outputBytesChanged, &ToolRunModel::errorChanged,
                      &ToolRunModel::resultsChanged, &ToolRunModel::missedTargetChanged);
    // Fills the card from the model's present state, so a card made in the middle of a run is
    // right before the next signal.
    refresh();
}

bool ToolActivityCard::isShownFor(const ToolRunModel& model, VideoTool tool)
{
    // A compression that ended with results, no error and no missed target gives false here, while
    // the same state gives true for another tool.
    return model.isRunning() || !model.error().isEmpty() ||
           (tool != VideoTool::compress && !model.results().isEmpty()) || model.missedTarget();
}

QString ToolActivityCard::missedTargetText(const ToolRunModel::MissedTarget& missed)
{
    const QString dot = QStringLiteral(" · ");
    return QFileInfo(missed.file).suffix().toUpper() + dot + ByteText::size(missed.bytes) + dot +
           QStringLiteral("larger than the ") + missed.targetText + QStringLiteral(" MB target");
}

QList<QWidget*> ToolActivityCard::resultRows() const
{
    QList<QWidget*> rows;
    // Reads the layout and not the children of the block: rows that rebuildResults() has taken out
    // may still exist until their delayed deletion, but are no longer in the layout.
    for (int i = 0; i < m_resultRows->count(); ++i) {
        if (QWidget* row = m_resultRows->itemAt(i)->widget())
            rows << row;
    }
    return rows;
}

void ToolActivityCard::refreshNow()
{
    m_refresh->flush();
}

void ToolActivityCard::refresh()
{
    const QStringList results = m_model.results();
    // The progress block stays after a run as long as there are results, also for compress, which
    // does not list them. A run that stops with an error and no results hides it.
    const bool showsProgress = m_model.isRunning() || !results.isEmpty();
    m_progressBlock->setVisible(showsProgress);
    if (showsProgress) {
        m_progress->setTitle(m_model.phase());
        m_progress->setFraction(m_model.progress());
        const std::optional<qint64> bytes = m_model.outputBytes();
        // No count yet and a count of 0 both hide the label, so "0 written" does not appear.
        m_bytes->setVisible(bytes && *bytes > 0);
        if (bytes && *bytes > 0)
            m_bytes->setText(ByteText::size(*bytes) + QStringLiteral(" written"));
    }

    const QString error = m_model.error();
    m_errorBlock->setVisible(!error.isEmpty());
    if (!error.isEmpty())
        m_error->setText(error);

    // For compress this is false whatever the results are, which leaves the block to a missed
    // target. For another tool, results take precedence over a missed target if the model holds
    // both.
    const bool showsResults = m_tool != VideoTool::compress && !results.isEmpty();
    const std::optional<ToolRunModel::MissedTarget> missed = m_model.missedTarget();
    m_resultsBlock->setVisible(showsResults || missed);
    m_resultsTitle->setVisible(showsResults);
    if (showsResults) {
        // One file reads "Ready", three read "3 files ready".
        m_resultsTitle->setText(results.size() == 1 ? QStringLiteral("Ready")
                                                    : QString::number(results.size()) + QStringLiteral(" files ready"));
        // Progress signals bring refresh() here many times during a run. Rebuilding each time
        // would replace the buttons, even under the pointer, so it happens only when the list
        // differs or the rows still show a missed target.
        if (results != m_shownResults || m_shownMissed)
            rebuildResults(results, std::nullopt);
    } else if (missed && (missed != m_shownMissed || !m_shownResults.isEmpty())) {
        // Reached when the missed target is new or the rows still list results. When there is
        // neither, the old rows stay in the hidden block with their record, so an equal missed
        // target coming back needs no rebuild.
        rebuildResults({}, missed);
    }
}

void ToolActivityCard::rebuildResults(const QStringList& results,
                                      const std::optional<ToolRunModel::MissedTarget>& missed)
{
    // takeAt() gives null once the layout is empty, which ends the loop. It also hands the item
    // over to the caller, hence the delete below; the widget is a separate object and needs its
    // own deletion.
    while (QLayoutItem* item = m_resultRows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget lives on until the event loop runs, so it is hidden now to keep old and
            // new rows from showing together.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const QString& path : results)
        m_resultRows->addWidget(resultRow(path, m_resultsBlock));
    if (missed)
        m_resultRows->addWidget(missedTargetRow(*missed, m_resultsBlock));
    // Both records are set on each rebuild, including to empty. refresh() compares against them,
    // so any other code that changes the rows must update them as well.
    m_shownResults = results;
    m_shownMissed = missed;
}
