/*
 * Stacks the picture, an optional layer and two status cards, and decides which card is visible.
 * The editor's state signals request a coalesced refresh, which updates both cards, chooses
 * between them and lays out all children; a resize only repeats the layout. The children are
 * created from bottom to top, the picture first and the error card last, and a layer added later
 * has to be moved into that order.
 */
#include "views/tools/EditorPlayerArea.h"

#include "editor/VideoEditorModel.h"
#include "ui/CoalescedRefresh.h"
#include "views/tools/EditorErrorOverlay.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorLoadingOverlay.h"
#include "views/tools/EditorPlayerView.h"

EditorPlayerArea::EditorPlayerArea(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_view(new EditorPlayerView(editor, this)),
      m_loading(new EditorLoadingOverlay(editor, this)), m_error(new EditorErrorOverlay(editor, this)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(160, 90);
    for (auto signal : {&VideoEditorModel::isLoadingChanged, &VideoEditorModel::isPreparingPreviewChanged,
                        &VideoEditorModel::previewErrorChanged, &VideoEditorModel::canPreparePreviewChanged})
        connect(&editor, signal, m_refresh, &CoalescedRefresh::request);
    refresh();
}

// The previous layer is deleted, so callers must drop their own pointers to it. Null only removes
// the layer, and passing the current one again changes nothing.
void EditorPlayerArea::setPictureLayer(QWidget* layer)
{
    if (m_layer == layer)
        return;
    delete m_layer;
    m_layer = layer;
    if (layer) {
        layer->setParent(this);
        // setParent() hides the widget and puts it above its siblings, so it is moved under the
        // loading card, the lower of the two cards, and then shown.
        layer->stackUnder(m_loading);
        layer->show();
    }
    layoutChildren();
}

int EditorPlayerArea::heightForWidth(int width) const
{
    // Multiplying first matters in integer arithmetic: 640 * 9 / 16 is 360, while 9 / 16 alone
    // would be 0.
    return width * 9 / 16;
}

QSize EditorPlayerArea::sizeHint() const
{
    return {640, 360};
}

void EditorPlayerArea::refreshNow()
{
    m_refresh->flush();
}

void EditorPlayerArea::refresh()
{
    const bool busy = m_editor.isLoading() || m_editor.isPreparingPreview();
    // Both cards take their new content before layoutChildren() asks how much room they need.
    m_loading->refresh();
    m_error->refresh();
    m_loading->setVisible(busy);
    // A message waits while the editor is busy, so at most one card shows.
    m_error->setVisible(!busy && !m_editor.previewError().isEmpty());
    layoutChildren();
}

void EditorPlayerArea::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void EditorPlayerArea::layoutChildren()
{
    // The picture keeps 16:9 within whatever the layout gives, centred.
    const QRectF fit = editorgeometry::aspectFitRect(QSizeF(16, 9), size());
    // toAlignedRect() rounds outwards to whole pixels, so the result is cut back to the widget. At
    // 501 × 400 the fit is about 281.8 high and starts near y 59.1, which becomes 282 rows from y
    // 59.
    const QRect area = fit.toAlignedRect().intersected(rect());
    m_view->setGeometry(area);
    if (m_layer)
        m_layer->setGeometry(area);
    // The loading card keeps its natural width; the message card takes up to 420 so long messages wrap
    // on few lines. Both are as tall as their content needs at that width.
    for (QWidget* card : {static_cast<QWidget*>(m_loading), static_cast<QWidget*>(m_error)}) {
        // Leaves 12 pixels free on each side: an area 640 wide has room for 616. The lower bound
        // keeps the size from going negative in a tiny area.
        const int room = std::max(0, area.width() - 24);
        const int cw =
            card == m_error ? std::min(card->maximumWidth(), room) : std::min(card->sizeHint().width(), room);
        const int natural = card->hasHeightForWidth() ? card->heightForWidth(cw) : card->sizeHint().height();
        // A height-for-width answer that is not positive falls back to the size hint; either way
        // the card stays within the area.
        const int h = std::min(natural > 0 ? natural : card->sizeHint().height(), std::max(0, area.height() - 24));
        card->setGeometry(area.x() + (area.width() - cw) / 2, area.y() + (area.height() - h) / 2, cw, h);
    }
}
