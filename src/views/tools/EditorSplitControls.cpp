/*
 * Shows the split markers held by the editing model and turns clicks into changes of that model.
 * The buttons never touch the chips: they write split times, the model's signal asks m_refresh for
 * an update, and refresh then sets the enabled and visible states and lets syncChips match the
 * chips to the times. Run state, trim mode and playhead changes arrive by the same path, so
 * several changes in one turn of the event loop cost one refresh.
 */
#include "views/tools/EditorSplitControls.h"

#include "editor/VideoEditorModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/EditorHorizontalStrip.h"
#include "views/tools/EditorMarkerChip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

EditorSplitControls::EditorSplitControls(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* column = viewkit::column(this, 10);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_split = new SecondaryButton(tr("Split at playhead"), this);
    m_split->setSymbol(QStringLiteral("scissors"));
    m_clear = new SecondaryButton(tr("Clear markers"), this);
    buttons->addWidget(m_split);
    buttons->addStretch(1);
    buttons->addWidget(m_clear);
    column->addLayout(buttons);

    m_scroll = new EditorHorizontalStrip(this);
    m_scroll->setWidgetResizable(true);
    m_chipRow = new QWidget(m_scroll);
    m_chipRow->setAutoFillBackground(false);
    m_chipLayout = viewkit::row(m_chipRow, 8);
    // The stretch stays the last item; syncChips inserts the chips before it, which keeps them
    // packed to the left.
    m_chipLayout->addStretch(1);
    m_scroll->setWidget(m_chipRow);
    column->addWidget(m_scroll);
    m_caption = viewkit::text(QString(), Theme::font(TextStyle::caption), viewkit::Tone::secondary, this);
    column->addWidget(m_caption);

    VideoEditorModel* editor = model.editor();
    connect(m_split, &QPushButton::clicked, this, [this] { m_model.addSplit(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { m_model.editing()->setSplitTimes({}); });
    m_refresh->follow(model.editing(), &ToolEditingModel::splitTimesChanged);
    if (model.options() != nullptr)
        m_refresh->follow(model.options(), &ToolOptionsModel::trimModeChanged);
    m_refresh->follow(model.run(), &ToolRunModel::isRunningChanged);
    m_refresh->follow(editor, &VideoEditorModel::canPlayChanged, &VideoEditorModel::timeChanged,
                      &VideoEditorModel::durationChanged);
    // Fills the view at once, before any signal has arrived.
    refresh();
}

void EditorSplitControls::refreshNow()
{
    m_refresh->flush();
}

void EditorSplitControls::refresh()
{
    const VideoEditorModel& editor = *m_model.editor();
    const bool running = m_model.run()->isRunning();
    const double time = editor.time();
    // A cut must leave more than 0.05 s on both sides: in a 10 s video the playhead must lie
    // between 0.05 and 9.95, both excluded. With a duration of 0 the button stays off.
    m_split->setEnabled(!running && editor.canPlay() && time > 0.05 && time < editor.duration() - 0.05);
    const QList<double> times = m_model.editing()->splitTimes();
    m_clear->setVisible(!times.isEmpty());
    m_clear->setEnabled(!running);

    const bool atMarkers = m_model.options()->trimMode() == TrimMode::splitAtMarkers;
    m_scroll->setVisible(atMarkers);
    m_caption->setVisible(atMarkers);
    // In other modes the empty list removes the chips only; the markers stay in the model and
    // their chips are made again when the mode returns.
    syncChips(atMarkers ? times : QList<double>());
    for (EditorMarkerChip* chip : m_chips)
        chip->removeButton()->setEnabled(!running);
    // Each cut adds one clip to the first, so 3 markers announce 4 clips.
    m_caption->setText(tr("Exports") + QLatin1Char(' ') + QString::number(times.size() + 1) +
                       tr(" separate clips from the full video."));
    if (atMarkers) {
        // Measured after syncChips, because the height comes from the chips now in the row.
        const int height = m_chipRow->sizeHint().height();
        m_scroll->setFixedHeight(height);
    }
}

// With chips at 1, 2 and 3 s and new times 1, 3 and 4, the chips of 1 and 3 are reused, one is
// made for 4 and the chip of 2 is deleted. The result follows the order of the given times.
void EditorSplitControls::syncChips(const QList<double>& times)
{
    // A chip stands for its time: chips of times that stay are kept, the others made or removed.
    QList<EditorMarkerChip*> old = m_chips;
    QList<EditorMarkerChip*> chips;
    for (double t : times) {
        EditorMarkerChip* chip = nullptr;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (old[i]->seconds() == t) {
                // Taking the chip out of the old list keeps it from matching twice, so a repeated
                // time gets a second chip, and what is left at the end is what must be deleted.
                chip = old.takeAt(i);
                break;
            }
        }
        if (chip == nullptr) {
            chip = new EditorMarkerChip(t, m_chipRow);
            // The time can be captured by value because a chip is reused only for the very same
            // time.
            connect(chip->timeButton(), &QPushButton::clicked, this, [this, t] {
                m_model.editor()->pause();
                m_model.editor()->seek(t, false);
            });
            connect(chip->removeButton(), &QPushButton::clicked, this, [this, t] {
                // Checked again here, since the refresh that disables the button may come a moment
                // after the run has started.
                if (m_model.run()->isRunning())
                    return;
                // Reads the list as it is at the click, not as it was when the chip was made.
                // Equal times are removed together.
                QList<double> markers = m_model.editing()->splitTimes();
                markers.removeAll(t);
                m_model.editing()->setSplitTimes(markers);
            });
        }
        chips << chip;
    }
    // Deleting at once works because a chip's own click leads here through m_refresh, after the
    // click handler has returned.
    qDeleteAll(old);
    // A deleted chip is still in m_chips but not in the new list, so the two differ and m_chips is
    // replaced below.
    if (chips == m_chips)
        return;
    // Reused chips leave the layout first, so that the indexes from 0 up give the new order.
    for (EditorMarkerChip* chip : chips)
        m_chipLayout->removeWidget(chip);
    m_chips = chips;
    for (qsizetype i = 0; i < chips.size(); ++i)
        m_chipLayout->insertWidget(int(i), chips[i]);
    // A chip made under a visible row starts hidden, and layouts leave hidden widgets out of the
    // size hint that refresh reads next.
    for (EditorMarkerChip* chip : chips)
        chip->show();
}
