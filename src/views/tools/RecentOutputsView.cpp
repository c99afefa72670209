/*
 * Keeps a column of row widgets in step with a list model that the view owns. The model's signals
 * lead to insertRows(), removeRows(), moveRow() and updateRows(), while a reset leads to
 * rebuild(). m_rows holds the live rows in model order, so its indexes match the model's; the
 * layout can hold more, because pictures of removed rows stay there until they have closed.
 * Positions in the layout therefore come from layoutIndex() and not from the row number.
 */
#include "views/tools/RecentOutputsView.h"

#include "tools/RecentCompressionOutputListModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/Fade.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/RecentOutputRow.h"
#include "views/tools/ToolsSection.h"
#include "views/tools/ToolsStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

RecentOutputsView::RecentOutputsView(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_list(new RecentCompressionOutputListModel(&model, this))
{
    setObjectName(QStringLiteral("recentOutputs"));
    auto* layout = viewkit::column(this, 14);

    auto* header = new QWidget(this);
    auto* headerRow = viewkit::row(header, 8);
    headerRow->addWidget(viewkit::text(QStringLiteral("Recent outputs"), Theme::systemFont(17, QFont::DemiBold),
                                       viewkit::Tone::primary, header),
                         0, Qt::AlignVCenter);
    m_count = viewkit::text(QString(), Theme::font(TextStyle::caption), viewkit::Tone::secondary, header);
    m_count->setObjectName(QStringLiteral("recentCount"));
    headerRow->addWidget(m_count, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    m_clear = new SecondaryButton(QStringLiteral("Clear list"), header);
    m_clear->setObjectName(QStringLiteral("clearRecent"));
    m_clear->setToolTip(QStringLiteral("Clear history. Your saved videos are kept."));
    m_clear->setAccessibleName(QStringLiteral("Clear list"));
    m_clear->setAccessibleDescription(QStringLiteral("Clear history. Your saved videos are kept."));
    // Only the model is told to clear; the rows here change when the list model reports it.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.clearRecentOutputs(); });
    headerRow->addWidget(m_clear, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    m_rowsHolder = new QWidget(this);
    m_rowsLayout = viewkit::column(m_rowsHolder, 14);
    layout->addWidget(m_rowsHolder);

    m_note = viewkit::text(QStringLiteral("Clearing this list keeps your saved files."),
                           Theme::font(TextStyle::caption), viewkit::Tone::tertiary, this);
    m_note->setObjectName(QStringLiteral("recentNote"));
    layout->addWidget(m_note);
    m_empty = viewkit::text(QStringLiteral("Your compressed videos will appear here."), Theme::font(TextStyle::callout),
                            viewkit::Tone::secondary, this);
    m_empty->setObjectName(QStringLiteral("recentEmpty"));
    m_empty->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(m_empty);

    connect(m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertRows(first, last); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeRows(first, last); });
    connect(m_list, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int to) { moveRow(from, to); });
    connect(m_list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& first, const QModelIndex& last) { updateRows(first.row(), last.row()); });
    connect(m_list, &QAbstractItemModel::modelReset, this, &RecentOutputsView::rebuild);
    // The first fill: rows the list already holds at this point were added before the connections
    // above, so no rowsInserted arrives here for them.
    rebuild();
}

void RecentOutputsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_list->recheckFiles();
}

void RecentOutputsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Coming back from the file manager: files may have been moved or brought back meanwhile.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_list->recheckFiles();
}

void RecentOutputsView::insertRows(int first, int last)
{
    // Goes upwards so that each index is right when it is used: for rows 0 to 1, row 0 is already
    // in m_rows when row 1 is placed.
    for (int row = first; row <= last; ++row) {
        auto* widget = new RecentOutputRow(m_model, m_list->output(row), m_list->exists(row), m_rowsHolder);
        // The place is looked up before the widget joins m_rows, while m_rows.at(row) is still the
        // older row that the new one must precede.
        m_rowsLayout->insertWidget(layoutIndex(row), widget);
        m_rows.insert(row, widget);
        fade::in(widget, 220, QEasingCurve::InOutQuad); // 0.22 s, ease in and out
    }
    refreshHeader();
}

void RecentOutputsView::removeRows(int first, int last)
{
    // Goes from the last row to the first, so taking one out does not shift those still to come:
    // for 1 to 2, row 2 goes first and index 1 stays valid.
    for (int row = last; row >= first; --row) {
        RecentOutputRow* widget = m_rows.takeAt(row);
        // The row goes at once; a picture of it fades out in its place while the place closes.
        auto* leaving = new ToolsSection(ToolsSection::Entrance::fade, m_rowsHolder);
        // The picture takes the row's own place. This must happen before the row leaves the
        // layout, since indexOf() would then give -1 and the picture would land at the end.
        m_rowsLayout->insertWidget(m_rowsLayout->indexOf(widget), leaving);
        m_leaving << leaving;
        connect(leaving, &ToolsSection::left, this, [this, leaving] {
            m_rowsLayout->removeWidget(leaving);
            leaving->deleteLater();
            // Leaves the list before refreshHeader(), which keeps the holder in sight as long as
            // m_leaving is not empty. The object goes through deleteLater() because it is still
            // sending its signal here.
            m_leaving.removeOne(leaving);
            refreshHeader();
        });
        leaving->showLeaving(widget);
        m_rowsLayout->removeWidget(widget);
        // Deletion waits for the event loop, and a widget outside the layout would stay painted
        // where it was, so it is hidden at once.
        widget->hide();
        widget->deleteLater();
    }
    refreshHeader();
}

void RecentOutputsView::moveRow(int from, int to)
{
    // The model's destination counts the rows before the move; below the source it is one past.
    const int target = to > from ? to - 1 : to;
    // With rows A B C D, a move from 0 to destination 3 gives target 2: taking A out leaves B C D,
    // and inserting at 2 gives B C A D.
    RecentOutputRow* widget = m_rows.takeAt(from);
    m_rows.insert(target, widget);
    // Must come before layoutIndex(), which first looks at m_rows.at(target), now this very
    // widget. Once out of the layout it has index -1 there, so the search passes on to the row
    // after it.
    m_rowsLayout->removeWidget(widget);
    m_rowsLayout->insertWidget(layoutIndex(target), widget);
}

void RecentOutputsView::updateRows(int first, int last)
{
    // The second condition keeps the loop within the widgets that exist, even if the reported
    // range reaches further.
    for (int row = first; row <= last && row < m_rows.size(); ++row)
        m_rows.at(row)->setOutput(m_list->output(row), m_list->exists(row));
}

void RecentOutputsView::rebuild()
{
    for (RecentOutputRow* widget : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    m_rows.clear();
    // Pictures go too, without waiting for their animation. That leaves no old row or picture in
    // the layout, so plain appending below gives the model's order.
    for (ToolsSection* leaving : std::as_const(m_leaving)) {
        m_rowsLayout->removeWidget(leaving);
        leaving->deleteLater();
    }
    m_leaving.clear();
    for (int row = 0; row < m_list->rowCount(); ++row) {
        auto* widget = new RecentOutputRow(m_model, m_list->output(row), m_list->exists(row), m_rowsHolder);
        m_rowsLayout->addWidget(widget);
        m_rows.append(widget);
    }
    refreshHeader();
}

int RecentOutputsView::layoutIndex(int row) const
{
    // Pictures of rows that are leaving still stand in the layout: a row goes before the one that now
    // has its index, or at the end.
    for (int i = row; i < m_rows.size(); ++i) {
        // A result of -1 means the row is not in the layout, as during moveRow(), so the next one
        // is tried. With A, the picture of B, then C in the layout, row 1 is C at layout index 2,
        // and a new row 1 goes after the picture.
        const int index = m_rowsLayout->indexOf(m_rows.at(i));
        if (index >= 0)
            return index;
    }
    return m_rowsLayout->count();
}

void RecentOutputsView::refreshHeader()
{
    // The count is the model's, so pictures of leaving rows are not in it: after the last row
    // goes, the empty line can already show while the holder is still visible.
    const int count = m_list->rowCount();
    m_count->setVisible(count > 0);
    m_count->setText(QString::number(count));
    m_clear->setEnabled(count > 0);
    // Rows that are leaving stay in sight until their places have closed.
    m_rowsHolder->setVisible(count > 0 || !m_leaving.isEmpty());
    m_note->setVisible(count > 0);
    m_empty->setVisible(count == 0);
}
