#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include <memory>

class CoalescedRefresh;
class EditorClipTile;
class QLabel;
class QMimeData;
class EditorHorizontalStrip;
class SecondaryButton;
class ToolInputListModel;
class VideoToolsModel;

// The merge tool's clip order: "CLIP ORDER", one card per input in the order the merge joins them, and
// "Edit individual clips" while the preview shows the sequence. A click on a card opens that clip in
// the preview (in the sequence, it shows the clip's first frame instead); its buttons move it left or
// right or remove it; a card dragged onto another takes that card's place (the drag carries the clip's
// path as text). The order is locked while the tool runs. The cards follow the inputs row by row, and
// a dropped card slides into place (at once under Reduce Motion).
// The model must outlive the view.
class ClipOrderView : public QWidget {
    Q_OBJECT
public:
    explicit ClipOrderView(VideoToolsModel& model, QWidget* parent = nullptr);
    ~ClipOrderView() override;

    QLabel* caption() const { return m_caption; }
    // The cards in order.
    QList<EditorClipTile*> tiles() const { return m_tiles; }
    SecondaryButton* editClipsButton() const { return m_editClips; }
    EditorHorizontalStrip* strip() const { return m_scroll; }

    // The start of a drag of the clip at path: what the drag carries (nothing while the tool runs).
    std::unique_ptr<QMimeData> beginDrag(const QString& path);
    // A drop on the card of target: true when the drop is taken. Taken drops of the dragged clip's path
    // move it to the target's place.
    bool dropClip(const QMimeData* data, const QString& target);

    // Applies the model's state now instead of on the next turn of the event loop.
    void refreshNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void insertTiles(int first, int last);
    void removeTiles(int first, int last);
    void moveTile(int from, int to);
    void placeTiles(bool animated);
    void tap(EditorClipTile* tile);
    void reorder(int index, int offset);
    void startDrag(EditorClipTile* tile);

    VideoToolsModel& m_model;
    ToolInputListModel* m_list;
    QLabel* m_caption;
    EditorHorizontalStrip* m_scroll;
    QWidget* m_row;
    QList<EditorClipTile*> m_tiles;
    SecondaryButton* m_editClips;
    QString m_draggedClip;
    bool m_animateNextPlacement = false;
    CoalescedRefresh* m_refresh;
};
