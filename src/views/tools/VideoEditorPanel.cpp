/*
 * Builds the preview and the blocks for the selected tool once, then keeps them in step with the
 * models along two paths. What is seen (range, markers, crop, visibility, button texts) goes
 * through m_refresh, which gathers changes and calls refresh(). Loop, mute and rate go straight
 * through updatePlaybackOptions(), so the player does not run on old values. Edits made on the
 * timeline or the crop overlay are written to the model first and come back from there, which
 * leaves the model as the one holder of the values.
 */
#include "views/tools/VideoEditorPanel.h"

#include "editor/VideoEditorModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ClipOrderView.h"
#include "views/tools/EditorCropOverlay.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorPlaybackOptions.h"
#include "views/tools/EditorPreviewPanel.h"
#include "views/tools/EditorRangeControls.h"
#include "views/tools/EditorSplitControls.h"
#include "views/tools/EditorTimeline.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

VideoEditorPanel::VideoEditorPanel(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_preview(new EditorPreviewPanel(*model.editor(), this)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
    VideoEditorModel* editor = model.editor();
    // The tool is read once for building: a later change of the selection neither adds nor removes
    // blocks. The editor is used without a null check from here on, so the model must already have
    // one.
    const VideoTool tool = model.selected();

    if (tool == VideoTool::merge) {
        m_sequenceButton = new SecondaryButton(tr("Preview sequence"));
        connect(m_sequenceButton, &QPushButton::clicked, this,
                [this] { m_model.editor()->loadSequence(m_model.inputs()); });
        m_preview->setHeaderButton(m_sequenceButton);
    }
    QVBoxLayout* blocks = m_preview->toolBlocks();
    if (tool == VideoTool::gif || tool == VideoTool::trimSplit) {
        m_range = new EditorRangeControls(model, this);
        // The switch gets the panel's value before the connection is made, so this first setting
        // does not come back through setLoopSelection().
        m_range->setLoopSelection(m_loopSelection);
        connect(m_range, &EditorRangeControls::loopSelectionChanged, this, &VideoEditorPanel::setLoopSelection);
        blocks->addWidget(m_range);
    }
    if (tool == VideoTool::trimSplit) {
        m_split = new EditorSplitControls(model, this);
        blocks->addWidget(m_split);
    }
    if (tool == VideoTool::cropResize) {
        m_cropHint =
            viewkit::wrappingText(tr("Drag the frame to reposition. Drag its corner or use Zoom to adjust the crop."),
                                  Theme::font(TextStyle::caption), viewkit::Tone::secondary, this);
        blocks->addWidget(m_cropHint);
        m_preview->setCropEnabled(true);
        EditorCropOverlay* crop = m_preview->cropOverlay();
        // The three values are stored one after the other, and the overlay is not updated in
        // between: m_refresh calls refresh() on a later turn of the event loop, when position and
        // zoom belong together again.
        connect(crop, &EditorCropOverlay::cropEdited, this, [this](double x, double y, double zoom) {
            m_model.editing()->setCropX(x);
            m_model.editing()->setCropY(y);
            m_model.editing()->setCropZoom(zoom);
        });
        m_refresh->follow(model.editing(), &ToolEditingModel::cropXChanged, &ToolEditingModel::cropYChanged,
                          &ToolEditingModel::cropZoomChanged);
        m_refresh->follow(model.options(), &ToolOptionsModel::canvasChanged);
    }
    if (tool == VideoTool::merge) {
        m_clipOrder = new ClipOrderView(model, this);
        blocks->addWidget(m_clipOrder);
    }

    // The timeline's range follows the model's texts; its handles write them through the model, which
    // clamps, and the player then shows the stored value.
    connect(m_preview, &EditorPreviewPanel::timelineChanged, this, &VideoEditorPanel::bindTimeline);
    m_refresh->follow(model.editing(), &ToolEditingModel::rangeChanged, &ToolEditingModel::splitTimesChanged);
    if (model.options() != nullptr)
        m_refresh->follow(model.options(), &ToolOptionsModel::segmentTextChanged);
    m_refresh->follow(model.run(), &ToolRunModel::isRunningChanged);
    // The signal above announces later timelines; one that the preview already has must be bound
    // here. If there is none yet, bindTimeline() returns without doing anything.
    bindTimeline(m_preview->timeline());

    // Loop, mute and rate follow every value they depend on at once, and again right before play.
    for (auto signal : {&ToolEditingModel::startTextChanged, &ToolEditingModel::endTextChanged})
        connect(model.editing(), signal, this, &VideoEditorPanel::updatePlaybackOptions);
    if (model.options() != nullptr) {
        for (auto signal : {&ToolOptionsModel::trimModeChanged, &ToolOptionsModel::speedChanged})
            connect(model.options(), signal, this, &VideoEditorPanel::updatePlaybackOptions);
    }
    for (auto signal : {&VideoEditorModel::durationChanged, &VideoEditorModel::canPlayChanged})
        connect(editor, signal, this, &VideoEditorPanel::updatePlaybackOptions);
    connect(m_preview, &EditorPreviewPanel::aboutToTogglePlayback, this, &VideoEditorPanel::updatePlaybackOptions);

    if (model.options() != nullptr)
        m_refresh->follow(model.options(), &ToolOptionsModel::trimModeChanged);
    m_refresh->follow(&model, &VideoToolsModel::inputsChanged);
    m_refresh->follow(editor, &VideoEditorModel::durationChanged, &VideoEditorModel::isSequenceChanged,
                      &VideoEditorModel::isLoadingChanged, &VideoEditorModel::isPreparingPreviewChanged);
    // The first state is applied directly, so the panel is right before the event loop has had a
    // turn.
    refresh();
    updatePlaybackOptions();
}

bool VideoEditorPanel::selectsRange() const
{
    // A tool without options counts as being in "Trim clip" mode, so the decision then rests on
    // the tool alone.
    const ToolOptionsModel* options = m_model.options();
    return editorSelectsRange(m_model.selected(), options != nullptr ? options->trimMode() : TrimMode::trimClip);
}

void VideoEditorPanel::setLoopSelection(bool on)
{
    if (on == m_loopSelection)
        return;
    // The new value is stored before the switch is set. If the switch answers with
    // loopSelectionChanged, the nested call finds the same value and returns, and the two do not
    // call each other endlessly.
    m_loopSelection = on;
    if (m_range)
        m_range->setLoopSelection(on);
    updatePlaybackOptions();
}

void VideoEditorPanel::updatePlaybackOptions()
{
    const VideoEditorModel& editor = *m_model.editor();
    applyPlaybackOptions(*m_model.editor(),
                         editorPlaybackOptions(m_model.selected(), selectsRange(), m_loopSelection,
                                               m_model.options() != nullptr ? m_model.options()->speed() : 1.0,
                                               editor.duration(), m_model.editing()->rangeStart(),
                                               m_model.editing()->rangeEnd()));
}

void VideoEditorPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. The page was not left then, so nothing is loaded again.
    if (event->spontaneous())
        return;
    // Coming back to the page: the model loads its first input again (a file it already reset keeps the
    // user's range, crop and markers).
    m_model.refreshEditor();
    updatePlaybackOptions();
}

void VideoEditorPanel::bindTimeline(EditorTimeline* timeline)
{
    if (timeline == nullptr)
        return;
    // The requested time is written, then the stored one is read back for both the handle and the
    // player. If the model turns a request for 12 s into 10 s, the handle stands at 10 s and the
    // preview seeks there too, so the picture matches the stored range.
    connect(timeline, &EditorTimeline::rangeStartRequested, this, [this, timeline](double seconds) {
        m_model.setRangeStart(seconds);
        timeline->setRange(m_model.editing()->rangeStart(), m_model.editing()->rangeEnd());
        m_model.editor()->seek(m_model.editing()->rangeStart(), false);
    });
    // Works like the start handle, but seeks to the stored end, so the picture shown belongs to
    // the edge being dragged.
    connect(timeline, &EditorTimeline::rangeEndRequested, this, [this, timeline](double seconds) {
        m_model.setRangeEnd(seconds);
        timeline->setRange(m_model.editing()->rangeStart(), m_model.editing()->rangeEnd());
        m_model.editor()->seek(m_model.editing()->rangeEnd(), false);
    });
    refreshTimeline();
}

void VideoEditorPanel::refreshTimeline()
{
    EditorTimeline* timeline = m_preview->timeline();
    if (timeline == nullptr)
        return;
    timeline->setRange(m_model.editing()->rangeStart(), m_model.editing()->rangeEnd());
    timeline->setRangeLocked(m_model.run()->isRunning());
    // Stored markers and part boundaries are drawn only on the trim page (a merge preview's clip starts
    // are the timeline's own).
    QList<double> markers;
    if (m_model.selected() == VideoTool::trimSplit) {
        if (m_model.options()->trimMode() == TrimMode::splitAtMarkers)
            markers = m_model.editing()->splitTimes();
        else if (m_model.options()->trimMode() == TrimMode::splitIntoParts)
            markers = editorgeometry::partMarkers(m_model.options()->segmentText(), m_model.editor()->duration());
    }
    // Called with an empty list as well: that is what takes old markers away when the mode goes
    // back to "Trim clip".
    timeline->setToolMarkers(markers);
}

void VideoEditorPanel::refreshCrop()
{
    EditorCropOverlay* crop = m_preview->cropOverlay();
    if (crop == nullptr)
        return;
    crop->setCanvasRatio(m_model.options()->canvasRatio());
    crop->setCrop(m_model.editing()->cropX(), m_model.editing()->cropY(), m_model.editing()->cropZoom());
    // During a run the crop is still shown but can't be changed.
    crop->setInteractive(!m_model.run()->isRunning());
}

void VideoEditorPanel::refreshNow()
{
    // The panel's own pending changes go first, because refresh() passes state on to the preview
    // and decides which blocks show. The children then apply theirs, and the second flush picks up
    // whatever those updates set off in the models followed here.
    m_refresh->flush();
    m_preview->refreshNow();
    if (m_range)
        m_range->refreshNow();
    if (m_split)
        m_split->refreshNow();
    if (m_clipOrder)
        m_clipOrder->refreshNow();
    m_refresh->flush();
}

void VideoEditorPanel::refresh()
{
    const VideoEditorModel& editor = *m_model.editor();
    m_preview->setSelectsRange(selectsRange());
    refreshTimeline();
    refreshCrop();
    // Until the editor reports a length, the range, split and crop blocks stay hidden. The range
    // controls also go when trim leaves "Trim clip" mode, while the split controls stay in every
    // mode. The clip order is left out on purpose of this rule: it needs no length.
    const bool hasLength = editor.duration() > 0;
    if (m_range)
        m_range->setVisible(hasLength && selectsRange());
    if (m_split)
        m_split->setVisible(hasLength);
    if (m_cropHint)
        m_cropHint->setVisible(hasLength);
    if (m_sequenceButton) {
        m_sequenceButton->setText(editor.isSequence() ? tr("Replay sequence") : tr("Preview sequence"));
        // A sequence needs at least two inputs, and a new one can't be asked for while the editor
        // is loading or preparing a preview.
        m_sequenceButton->setEnabled(!editor.isLoading() && !editor.isPreparingPreview() &&
                                     m_model.inputs().size() >= 2);
    }
}
