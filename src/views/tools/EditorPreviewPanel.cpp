/*
 * Assembles the preview column and keeps it in step with the editor. Buttons and the space bar
 * send commands to the editor, whose change signals request a coalesced refresh() that rewrites
 * the caption, time, play symbol and enabled state. The same refresh creates or removes the
 * timeline as the length appears or goes, while the crop overlay comes and goes with
 * setCropEnabled(). Both are replaced as whole widgets, so owners must not hold on to old pointers
 * and should bind again on timelineChanged.
 */
#include "views/tools/EditorPreviewPanel.h"

#include "editor/VideoEditorModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/GlassSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "views/tools/EditorCropOverlay.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorPlayerArea.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/EditorTimelineStrip.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

using editorgeometry::editorTime;

EditorPreviewPanel::EditorPreviewPanel(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    // A click on the panel brings the keyboard focus into it, which the space shortcut needs: its
    // context covers only the panel and its children.
    setFocusPolicy(Qt::ClickFocus);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    m_header = new QHBoxLayout;
    m_caption = new QLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont captionFont = Theme::systemFont(10, QFont::DemiBold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.3);
    m_caption->setFont(captionFont);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, Theme::shared().secondaryText());
    m_caption->setPalette(palette);
    m_header->addWidget(m_caption);
    m_header->addStretch(1);
    m_column->addLayout(m_header);

    m_area = new EditorPlayerArea(editor, this);
    m_column->addWidget(m_area);

    m_transport = new GlassSurface(14, true, std::nullopt, false, this);
    auto* bar = new QHBoxLayout(m_transport);
    bar->setContentsMargins(12, 8, 12, 8);
    bar->setSpacing(16);
    // The buttons show symbols only, so the help text is also their accessible name. As children
    // of the transport bar they are disabled together with it.
    auto button = [&](const QString& symbol, const QString& help) {
        auto* b = new SecondaryButton(QString(), m_transport);
        b->setSymbol(symbol);
        b->setToolTip(help);
        b->setAccessibleName(help);
        bar->addWidget(b);
        return b;
    };
    m_previous = button(QStringLiteral("backward.frame"), tr("Previous frame"));
    m_play = button(QStringLiteral("play.fill"), tr("Play / pause"));
    m_play->setMinimumWidth(22);
    m_next = button(QStringLiteral("forward.frame"), tr("Next frame"));
    bar->addStretch(1);
    m_time = new QLabel(m_transport);
    m_time->setTextFormat(Qt::PlainText);
    QFont mono = Theme::systemFont(11);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    m_time->setFont(mono);
    m_time->setPalette(palette);
    bar->addWidget(m_time);
    m_column->addWidget(m_transport);

    m_blocks = new QVBoxLayout;
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(16);
    m_column->addLayout(m_blocks);
    // The stretch takes up spare height below the blocks, so the widgets above are not spread
    // apart.
    m_column->addStretch(1);

    connect(m_previous, &QPushButton::clicked, this, [this] { m_editor.step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_editor.step(1); });
    connect(m_play, &QPushButton::clicked, this, &EditorPreviewPanel::togglePlayback);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WidgetWithChildrenShortcut);
    connect(space, &QShortcut::activated, this, [this] {
        // The shortcut belongs to the panel, not to the bar, so disabling the bar does not stop
        // it; the state is checked here.
        if (m_transport->isEnabled())
            togglePlayback();
    });

    for (auto signal :
         {&VideoEditorModel::isSequenceChanged, &VideoEditorModel::isPlayingChanged, &VideoEditorModel::timeChanged,
          &VideoEditorModel::durationChanged, &VideoEditorModel::canPlayChanged, &VideoEditorModel::isLoadingChanged,
          &VideoEditorModel::isPreparingPreviewChanged, &VideoEditorModel::pictureSizeChanged})
        connect(&editor, signal, m_refresh, &CoalescedRefresh::request);
    refresh();
}

QString EditorPreviewPanel::timeText() const
{
    return m_time->text();
}

// The play button and the space bar share this path, so neither toggles playback without the
// signal going out first.
void EditorPreviewPanel::togglePlayback()
{
    Q_EMIT aboutToTogglePlayback();
    m_editor.togglePlayback();
}

void EditorPreviewPanel::setSelectsRange(bool selectsRange)
{
    if (selectsRange == m_selectsRange)
        return;
    // Without a timeline the choice is only stored; rebuildTimeline() uses it once the editor has
    // a length.
    m_selectsRange = selectsRange;
    if (m_timeline)
        rebuildTimeline();
}

// Deletes the old timeline at once and makes a new one only for a length above 0. The signal goes
// out in both cases, so its receivers must accept null.
void EditorPreviewPanel::rebuildTimeline()
{
    delete m_timeline;
    m_timeline = nullptr;
    if (m_editor.duration() > 0) {
        m_timeline = new EditorTimeline(m_editor, m_selectsRange, this);
        // Inserted right after the transport bar, so it stays above the tool blocks however often
        // it is rebuilt.
        m_column->insertWidget(m_column->indexOf(m_transport) + 1, m_timeline);
        // A layout only queues the showing of a new child; show it now so it is there in this refresh.
        m_timeline->show();
    }
    Q_EMIT timelineChanged(m_timeline);
}

void EditorPreviewPanel::setCropEnabled(bool enabled)
{
    if (enabled == m_cropEnabled)
        return;
    m_cropEnabled = enabled;
    if (enabled) {
        m_crop = new EditorCropOverlay;
        m_area->setPictureLayer(m_crop);
    } else {
        // The player area owns the overlay and deletes it here, so m_crop must be cleared before
        // refresh() tests it.
        m_area->setPictureLayer(nullptr);
        m_crop = nullptr;
    }
    // A new overlay has no picture size yet and was shown by setPictureLayer(); the refresh sets
    // its size and hides it if the editor cannot play.
    refresh();
}

// Deletes the previous button; null leaves the caption row without one.
void EditorPreviewPanel::setHeaderButton(QWidget* button)
{
    delete m_headerButton;
    m_headerButton = button;
    if (button)
        m_header->addWidget(button);
}

void EditorPreviewPanel::refreshNow()
{
    // The panel goes first because its refresh may create or delete the timeline that is flushed
    // last.
    m_refresh->flush();
    m_area->refreshNow();
    if (m_timeline)
        m_timeline->refreshNow();
}

void EditorPreviewPanel::refresh()
{
    m_caption->setText(m_editor.isSequence() ? tr("SEQUENCE PREVIEW") : tr("SOURCE PREVIEW"));
    m_play->setSymbol(m_editor.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_time->setText(editorTime(m_editor.time()) + QStringLiteral(" / ") + editorTime(m_editor.duration()));
    m_transport->setEnabled(m_editor.canPlay() && !m_editor.isLoading() && !m_editor.isPreparingPreview());
    // Rebuilds only when the timeline's presence disagrees with the length. Going from 0 to 10 s
    // creates it and back to 0 removes it, but going from 10 to 12 s keeps the widget and the
    // owner's bindings.
    if ((m_editor.duration() > 0) != (m_timeline != nullptr))
        rebuildTimeline();
    if (m_crop) {
        m_crop->setPictureSize(m_editor.pictureSize());
        m_crop->setVisible(m_editor.canPlay());
    }
}

void EditorPreviewPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example when the window is minimised;
    // playback and preview making then go on. Only a hide from within the program, such as a page
    // change, stops them.
    if (event->spontaneous())
        return;
    m_editor.pause();
    m_editor.cancelPreview();
}
