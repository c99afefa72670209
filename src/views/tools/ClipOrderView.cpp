/*
 * Shows the merge inputs as a strip of cards and turns clicks, buttons and drags into edits of the
 * input list. An edit never touches the cards directly: it goes to the model through setInputs,
 * and the list model's row signals then insert, remove or move the matching cards, so m_tiles
 * keeps the row order. Positions are laid out by hand straight after each row change, while
 * numbering, locking and outlines wait for the coalesced refresh. Reordering and removal are
 * refused while the tool runs.
 */
#include "views/tools/ClipOrderView.h"

#include "editor/VideoEditorModel.h"
#include "tools/ToolInputListModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/EditorClipTile.h"
#include "views/tools/EditorHorizontalStrip.h"

#include <QDrag>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kTileSpacing = 8;
constexpr int kDropAnimationMs = 180;
} // namespace

ClipOrderView::ClipOrderView(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_list(new ToolInputListModel(model, this)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* column = viewkit::column(this, 9);
    QFont captionFont = Theme::systemFont(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    m_caption = viewkit::text(tr("CLIP ORDER"), captionFont, viewkit::Tone::secondary, this);
    column->addWidget(m_caption);

    m_scroll = new EditorHorizontalStrip(this);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_scroll->setWidget(m_row);
    column->addWidget(m_scroll);

    m_editClips = new SecondaryButton(tr("Edit individual clips"), this);
    m_editClips->setFont(Theme::font(TextStyle::caption));
    auto* editRow = viewkit::row(nullptr, 0);
    editRow->addWidget(m_editClips);
    editRow->addStretch(1);
    column->addLayout(editRow);

    connect(m_editClips, &QPushButton::clicked, this, [this] {
        const QStringList inputs = m_model.inputs();
        if (!inputs.isEmpty())
            m_model.editor()->load(inputs.first(), true);
    });
    connect(m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertTiles(first, last); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeTiles(first, last); });
    connect(m_list, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int from, int, const QModelIndex&, int destination) {
                // Qt gives the destination as the row to insert before, counted while the moved
                // row is still in place. Moving row 0 to the end of three rows reports destination
                // 3, which is index 2 once the row is taken out; a backward move needs no
                // correction.
                moveTile(from, destination > from ? destination - 1 : destination);
            });
    VideoEditorModel* editor = model.editor();
    m_refresh->follow(model.run(), &ToolRunModel::isRunningChanged);
    m_refresh->follow(editor, &VideoEditorModel::sourcePathChanged, &VideoEditorModel::isSequenceChanged,
                      &VideoEditorModel::sequenceStartsChanged);
    // The rows already in the list announced themselves to nobody, so their cards are made here.
    // With an empty list the range is 0 to -1: no card is made, and the placement hides the strip.
    insertTiles(0, m_list->rowCount() - 1);
    refresh();
}

ClipOrderView::~ClipOrderView() = default;

// Makes a card for each new row, in ascending order so that every insert position already exists
// in m_tiles. The handlers capture the card rather than its row, because the row changes whenever
// clips are moved or removed.
void ClipOrderView::insertTiles(int first, int last)
{
    for (int row = first; row <= last; ++row) {
        const QString path = m_list->index(row).data(ToolInputListModel::PathRole).toString();
        auto* tile = new EditorClipTile(path, *m_model.editor(), m_row);
        // Drops land on the cards, so eventFilter() handles them here for the whole strip.
        tile->installEventFilter(this);
        connect(tile, &EditorClipTile::opened, this, [this, tile] { tap(tile); });
        connect(tile, &EditorClipTile::moveRequested, this,
                [this, tile](int offset) { reorder(int(m_tiles.indexOf(tile)), offset); });
        connect(tile, &EditorClipTile::removeRequested, this, [this, tile] {
            if (m_model.run()->isRunning())
                return;
            QStringList inputs = m_model.inputs();
            // The position is looked up at the moment of the click. It is checked against the
            // inputs as well, since it was found in m_tiles and is then used on the other list.
            const qsizetype index = m_tiles.indexOf(tile);
            if (index < 0 || index >= inputs.size())
                return;
            inputs.removeAt(index);
            m_model.setInputs(inputs);
        });
        connect(tile, &EditorClipTile::dragRequested, this, [this, tile] { startDrag(tile); });
        m_tiles.insert(row, tile);
        tile->show();
    }
    placeTiles(false);
    m_refresh->request();
}

void ClipOrderView::removeTiles(int first, int last)
{
    // Later: the card's own remove button may be the one that asked.
    for (int row = last; row >= first; --row) {
        EditorClipTile* tile = m_tiles.takeAt(row);
        tile->hide();
        tile->deleteLater();
    }
    placeTiles(false);
    m_refresh->request();
}

void ClipOrderView::moveTile(int from, int to)
{
    m_tiles.move(from, to);
    // The flag is set only while dropClip() is inside setInputs, so a dropped card slides, while a
    // move from the card's buttons jumps into place.
    placeTiles(m_animateNextPlacement);
    m_refresh->request();
}

// Lays the cards out from left to right at their size hints and fits the row and the strip to
// them. Two cards of width 100 stand at 0 and 108, and the row becomes 208 wide because the gap
// after the last card is taken off again.
void ClipOrderView::placeTiles(bool animated)
{
    const int duration = animated ? AccessibilitySettings::shared().animationDuration(kDropAnimationMs) : 0;
    int x = 0;
    int height = 0;
    for (EditorClipTile* tile : m_tiles) {
        const QSize size = tile->sizeHint();
        tile->resize(size);
        const QPoint place(x, 0);
        // A running slide of this card is replaced by the one to its new place.
        for (auto* running : tile->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
            running->stop();
        if (duration > 0 && tile->pos() != place) {
            // No start value is set, so the slide begins wherever the card is now, even halfway
            // through a slide that was just stopped. The card owns the animation, which therefore
            // cannot outlive it.
            auto* slide = new QPropertyAnimation(tile, "pos", tile);
            slide->setDuration(duration);
            slide->setEasingCurve(QEasingCurve::InOutQuad);
            slide->setEndValue(place);
            slide->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            tile->move(place);
        }
        x += size.width() + kTileSpacing;
        height = std::max(height, size.height());
    }
    // Without cards x is still 0, and the lower bound keeps the width from becoming -8.
    m_row->setFixedSize(std::max(0, x - kTileSpacing), height);
    m_scroll->setFixedHeight(height);
    m_scroll->setVisible(!m_tiles.isEmpty());
}

void ClipOrderView::refreshNow()
{
    m_refresh->flush();
}

void ClipOrderView::refresh()
{
    const VideoEditorModel& editor = *m_model.editor();
    const bool locked = m_model.run()->isRunning();
    const int count = int(m_tiles.size());
    for (int i = 0; i < count; ++i) {
        EditorClipTile* tile = m_tiles[i];
        tile->setPosition(i, count, locked);
        // A card is outlined only when its clip alone is in the preview; while the sequence is
        // shown, no card is.
        tile->setOutlined(!editor.isSequence() && editor.sourcePath() == tile->path());
    }
    m_editClips->setVisible(editor.isSequence());
}

void ClipOrderView::tap(EditorClipTile* tile)
{
    VideoEditorModel& editor = *m_model.editor();
    const qsizetype index = m_tiles.indexOf(tile);
    const QList<double> starts = editor.sequenceStarts();
    // The start times belong to the editor and may not cover this card, so the index is checked
    // against them. If it does not fit, the clip is loaded by itself below.
    if (editor.isSequence() && index >= 0 && index < starts.size()) {
        editor.pause();
        editor.seek(starts[index], false);
        return;
    }
    editor.load(tile->path(), false);
}

void ClipOrderView::reorder(int index, int offset)
{
    if (m_model.run()->isRunning())
        return;
    QStringList inputs = m_model.inputs();
    // Moving the first card left gives -1 and moving the last one right gives the list's size;
    // both are ignored below, as QList::move needs valid indexes.
    const int to = index + offset;
    if (index < 0 || index >= inputs.size() || to < 0 || to >= inputs.size())
        return;
    inputs.move(index, to);
    m_model.setInputs(inputs);
}

std::unique_ptr<QMimeData> ClipOrderView::beginDrag(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    // The result is empty but never null, so startDrag() can recognise a refused drag by the
    // absent text.
    if (m_model.run()->isRunning())
        return data;
    m_draggedClip = path;
    data->setText(path);
    return data;
}

void ClipOrderView::startDrag(EditorClipTile* tile)
{
    std::unique_ptr<QMimeData> data = beginDrag(tile->path());
    if (!data->hasText())
        return;
    auto* drag = new QDrag(this); // the view outlives every card
    drag->setPixmap(tile->grab());
    drag->setHotSpot(QPoint(tile->width() / 2, tile->height() / 2));
    // The drag takes ownership of the data here, hence the release.
    drag->setMimeData(data.release());
    drag->exec(Qt::MoveAction);
}

bool ClipOrderView::dropClip(const QMimeData* data, const QString& target)
{
    // A false result makes eventFilter() ignore the drop. Dropping a card on itself ends here too.
    if (m_model.run()->isRunning() || m_draggedClip.isEmpty() || m_draggedClip == target || data == nullptr ||
        !data->hasText())
        return false;
    // Text that is not the dragged clip's path is taken but moves nothing.
    if (data->text() != m_draggedClip)
        return true;
    QStringList inputs = m_model.inputs();
    // Either path may have left the inputs since the drag began, which gives -1 and moves nothing.
    // With A, B, C, dropping A on C moves 0 to 2 and gives B, C, A; dropping C on A gives C, A, B.
    const qsizetype from = inputs.indexOf(m_draggedClip);
    const qsizetype to = inputs.indexOf(target);
    if (from < 0 || to < 0)
        return true;
    // The dragged clip takes the target's place: after it when dragged forward, before it backward.
    inputs.move(from, to);
    // Raised just around setInputs: moveTile() reads it when the list model reports the move
    // during that call.
    m_animateNextPlacement = true;
    m_model.setInputs(inputs);
    m_animateNextPlacement = false;
    m_draggedClip.clear();
    return true;
}

bool ClipOrderView::eventFilter(QObject* watched, QEvent* event)
{
    auto* tile = qobject_cast<EditorClipTile*>(watched);
    if (tile == nullptr || !m_tiles.contains(tile))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData()->hasText()) {
            drag->setDropAction(Qt::MoveAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (dropClip(drop->mimeData(), tile->path())) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}
