/*
 * Shows the workspace pages as a list with a footer and reports which page the user picks. The
 * constructor fills a QStandardItemModel whose rows carry kind, symbol, gap and running state as
 * item data, and SidebarDelegate draws from those roles alone. Page rows also store an index into
 * m_pages, which leads from a selected row back to its page. Run state flows from the tool models
 * into the rows, while selection flows out as a signal unless setSelection() caused it.
 */
#include "app/Sidebar.h"

#include "app/AppResources.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "tools/VideoToolsWorkspace.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Paints and measures the rows. The static rect helpers are shared by painting, tooltip hit
// testing and Sidebar::runningDotRect(), so a change to the geometry there reaches all three.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QRect rowRect(const QRect& cell, const QModelIndex& index)
    {
        // The gap belongs to the cell but not to the visible row, so it is cut off the top before
        // anything is drawn.
        return cell.adjusted(8, index.data(Sidebar::GapAboveRole).toInt(), -8, 0);
    }
    static QRect contentRect(const QRect& cell, const QModelIndex& index)
    {
        return rowRect(cell, index).adjusted(8, 0, -6, 0);
    }
    // The 5 px "Processing" dot at the row's trailing edge.
    static QRectF dotRect(const QRect& cell, const QModelIndex& index)
    {
        const QRect content = contentRect(cell, index);
        // QRect::right() is left + width - 1. In a cell 200 wide starting at 0, the content runs
        // from 16 to 185 and the dot covers 180 to 185.
        return {content.right() - 5.0, content.center().y() - 2.5, 5, 5};
    }

    // The dot's help text; the rest of the row has none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // The dot is a small target, so the hit area is widened from 5 × 5 to 13 × 17 px.
        if (index.data(Sidebar::RunningRole).toBool() &&
            dotRect(option.rect, index).adjusted(-4, -6, 4, 6).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Processing"), view);
        } else {
            // Takes away a tooltip still open from the dot once the pointer rests elsewhere on the
            // row.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The height has to include the gap, because rowRect() takes it off again. A page row with
        // 16 px text needs 16 + 14 = 30, or 40 with a gap of 10.
        const int gap = index.data(Sidebar::GapAboveRole).toInt();
        if (index.data(Sidebar::KindRole).toInt() == Sidebar::headerRow)
            return {100, gap + 30};
        return {100, gap + QFontMetrics(Theme::systemFont(13, QFont::Medium)).height() + 6 + 8};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const Theme& theme = Theme::shared();
        const int kind = index.data(Sidebar::KindRole).toInt();
        // The view uses the same painter for its other rows, so pen, font and brush are put back
        // by the restore() at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setRenderHint(QPainter::TextAntialiasing);
        const QRect r = rowRect(option.rect, index);
        if (kind == Sidebar::headerRow) {
            QFont font = Theme::font(TextStyle::caption2, QFont::DemiBold);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
            p->setFont(font);
            p->setPen(theme.secondaryText());
            p->drawText(r.adjusted(8, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom,
                        index.data(Qt::DisplayRole).toString());
        } else if (kind == Sidebar::pageRow) {
            const bool selected = option.state & QStyle::State_Selected;
            const bool hovered = option.state & QStyle::State_MouseOver;
            if (selected || hovered) {
                QPainterPath path;
                path.addRoundedRect(QRectF(r).adjusted(0, 1, 0, -1), 7, 7);
                // Selection wins over hover: a selected row under the pointer keeps the stronger
                // 0.1 fill.
                p->fillPath(path, theme.primary(selected ? 0.1 : 0.04));
            }
            const QRect content = contentRect(option.rect, index);
            const int iconSide = 18;
            p->setPen(theme.primary(0.85));
            p->setFont(symbols::font(13.5));
            p->drawText(QRect(content.left(), content.center().y() - iconSide / 2, iconSide, iconSide), Qt::AlignCenter,
                        symbols::glyph(index.data(Sidebar::SymbolRole).toString()));
            const bool running = index.data(Sidebar::RunningRole).toBool();
            // Reserves the dot's 5 px and 6 px of space before it, so a long title is elided
            // before it reaches the dot.
            const int dot = running ? 5 + 6 : 0;
            p->setPen(theme.primary());
            // A touch of negative tracking keeps "YouTube Video to Text" whole at the ideal width.
            QFont font = Theme::systemFont(13, QFont::Medium);
            font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
            p->setFont(font);
            const QRect textRect = content.adjusted(iconSide + 7, 0, -dot, 0);
            // Measured with the same tracked font that draws the text; metrics without the
            // tracking would elide at the wrong point.
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                      textRect.width()));
            if (running) {
                p->setPen(Qt::NoPen);
                p->setBrush(theme.primary());
                p->drawEllipse(dotRect(option.rect, index));
            }
        }
        p->restore();
    }
};

} // namespace

Sidebar::Sidebar(VideoToolsWorkspace* tools, QWidget* parent) : QWidget(parent), m_model(new QStandardItemModel(this))
{
    setObjectName(QStringLiteral("sidebar"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    // List and viewport leave their background unfilled, so the material painted by
    // Sidebar::paintEvent() shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setAccessibleName(QStringLiteral("Sidebar"));
    layout->addWidget(m_list, 1);

    // The order of these calls is the order of the rows. They have to precede the loop below,
    // which looks the tool rows up.
    addPage(WorkspacePage::download());
    addPage(WorkspacePage::transcript());
    addPage(WorkspacePage::converter());
    addPage(WorkspacePage::recipes());
    addGap();
    addHeader(QStringLiteral("VIDEO TOOLS"));
    for (VideoTool tool : videotool::allCases())
        addPage(WorkspacePage::forTool(tool));
    addGap();
    addPage(WorkspacePage::settings());

    // Each tool row shows a dot while its tool runs, whatever page is shown, and assistive technology
    // reads "Processing" with the row's name.
    for (VideoTool tool : videotool::allCases()) {
        VideoToolsModel* model = tools->model(tool);
        // The row number is captured once, so it stays right only as long as no row is inserted or
        // removed above it.
        const int row = rowOf(WorkspacePage::forTool(tool));
        auto refresh = [this, model, row] {
            QStandardItem* item = m_model->item(row);
            item->setData(model->run()->isRunning(), RunningRole);
            item->setData(model->run()->isRunning() ? QStringLiteral("Processing") : QString(),
                          Qt::AccessibleDescriptionRole);
        };
        connect(model->run(), &ToolRunModel::isRunningChanged, this, refresh);
        // The signal tells only of changes, so a tool that is already running gets its dot here.
        refresh();
    }

    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the earlier one would stay silent.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_settingSelection)
            Q_EMIT selectionChanged(selection());
    });

    // Footer: the logo (only when present) and the name.
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 18);
    row->setSpacing(9);
    if (const auto& logo = appresources::logo()) {
        auto* image = new QLabel(footer);
        // Scales to physical pixels to stay sharp: at a device pixel ratio of 2 the target is 48 ×
        // 48 and the corner radius below is 12.
        QPixmap scaled =
            logo->scaled(QSize(24, 24) * devicePixelRatioF(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap rounded(scaled.size());
        // A new pixmap has undefined contents, so it is cleared first; the corners outside the
        // clip then stay transparent.
        rounded.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is changed further and handed to
            // the label.
            QPainter p(&rounded);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            const qreal radius = 6 * devicePixelRatioF();
            clip.addRoundedRect(QRectF(rounded.rect()), radius, radius);
            p.setClipPath(clip);
            p.drawPixmap(0, 0, scaled);
        }
        // Marks the pixmap as high resolution, so 48 physical pixels take up 24 logical ones.
        rounded.setDevicePixelRatio(devicePixelRatioF());
        image->setPixmap(rounded);
        image->setFixedSize(24, 24);
        image->setAccessibleName(QString());
        m_footerLogo = image;
        row->addWidget(image);
    }
    m_footerName = new QLabel(QStringLiteral("Vantle"), footer);
    m_footerName->setTextFormat(Qt::PlainText);
    m_footerName->setFont(Theme::systemFont(13, QFont::DemiBold));
    m_footerName->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_footerName);
    row->addStretch(1);
    layout->addWidget(footer);
}

void Sidebar::addPage(const WorkspacePage& page)
{
    auto* item = new QStandardItem(page.title());
    // Read before the append below, so the size is the index this page is about to get. It differs
    // from the row number once a header is in the list: the first tool has page index 4 but stands
    // in row 5.
    item->setData(static_cast<int>(m_pages.size()), PageRole);
    item->setData(pageRow, KindRole);
    item->setData(page.symbol(), SymbolRole);
    item->setData(false, RunningRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m_pages.append(page);
    appendRow(item);
}

void Sidebar::addHeader(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setData(headerRow, KindRole);
    // Without the selectable flag a click on the header cannot select it.
    item->setFlags(Qt::ItemIsEnabled);
    appendRow(item);
}

void Sidebar::addGap()
{
    // The gap is room above the next row, not a row of its own: an empty row would be announced by
    // assistive technology as a blank list item.
    m_pendingGap += 10;
}

void Sidebar::appendRow(QStandardItem* item)
{
    // Whatever row comes next takes the pending gap, header or page, and the reset keeps it from
    // being applied twice. The first gap thus lands on "VIDEO TOOLS" and the second on the
    // settings row.
    item->setData(m_pendingGap, GapAboveRole);
    m_pendingGap = 0;
    m_model->appendRow(item);
}

int Sidebar::rowOf(const WorkspacePage& page) const
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row);
        // The kind is tested first because a header has no PageRole: its missing value would
        // convert to 0 and match the first page.
        if (item->data(KindRole).toInt() == pageRow && m_pages.at(item->data(PageRole).toInt()) == page)
            return row;
    }
    // Not found. Lookups by tool rely on the constructor having added a row for each of
    // videotool::allCases().
    return -1;
}

std::optional<WorkspacePage> Sidebar::selection() const
{
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return std::nullopt;
    const QVariant index = selected.first().data(PageRole);
    // Only page rows carry a PageRole, so a row without one counts as no selection.
    if (!index.isValid())
        return std::nullopt;
    return m_pages.at(index.toInt());
}

void Sidebar::setSelection(const std::optional<WorkspacePage>& page)
{
    // The selection model emits its signal during the calls below, so the flag has to be set
    // before them and cleared after them. This way selectionChanged reports the user's choices and
    // does not echo the owner's own call.
    m_settingSelection = true;
    if (!page) {
        m_list->selectionModel()->clearSelection();
    } else {
        const int row = rowOf(*page);
        m_list->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
        // Moves the current item along without touching the selection, so the arrow keys continue
        // from the page just set.
        m_list->selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
    }
    m_settingSelection = false;
}

QRect Sidebar::runningDotRect(VideoTool tool) const
{
    const QModelIndex index = m_model->index(rowOf(WorkspacePage::forTool(tool)), 0);
    // The result is in the coordinates of the list's viewport, not of the sidebar. toAlignedRect()
    // rounds outwards, so a dot from 11.5 to 16.5 gives a rectangle 6 px high.
    return SidebarDelegate::dotRect(m_list->visualRect(index), index).toAlignedRect();
}

bool Sidebar::showsRunningDot(VideoTool tool) const
{
    // Reads the flag that refresh() stored in the row, the same one the delegate paints from, and
    // does not ask the tool's model.
    return m_model->item(rowOf(WorkspacePage::forTool(tool)))->data(RunningRole).toBool();
}

void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::shared().material());
}
