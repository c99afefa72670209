/*
 * Puts the timeline strip above a row of labels and links both to the editor and the owner. Editor
 * signals are gathered by m_refresh into one refresh of the length label and the strip. Range,
 * markers and lock go straight from the owner to the strip, while the strip's range requests are
 * passed up as this widget's own signals.
 */
#include "views/tools/EditorTimeline.h"

#include "editor/VideoEditorModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/Theme.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorTimelineStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace editorgeometry;

EditorTimeline::EditorTimeline(VideoEditorModel& editor, bool selectsRange, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_selectsRange(selectsRange),
      m_strip(new EditorTimelineStrip(editor, selectsRange, this)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    column->addWidget(m_strip);
    auto* labels = new QHBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    QFont mono = Theme::systemFont(9);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    auto label = [&](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setFont(mono);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Theme::shared().secondaryText());
        l->setPalette(palette);
        return l;
    };
    // The start label is fixed; the equal stretches on both sides of the hint share the free
    // width.
    labels->addWidget(label(QStringLiteral("00:00.00")));
    labels->addStretch(1);
    m_hint = label(selectsRange ? tr("Drag handles to select a range") : tr("Click or drag to scrub"));
    labels->addWidget(m_hint);
    labels->addStretch(1);
    m_duration = label(QString());
    labels->addWidget(m_duration);
    column->addLayout(labels);

    // Signal to signal within one thread is a direct call, so the owner's slot runs before the
    // strip's emit returns. The strip relies on this when it seeks to the stored boundary.
    connect(m_strip, &EditorTimelineStrip::rangeStartRequested, this, &EditorTimeline::rangeStartRequested);
    connect(m_strip, &EditorTimelineStrip::rangeEndRequested, this, &EditorTimeline::rangeEndRequested);
    // The braced list needs one pointer type, so a signal added here must have the same signature
    // as the others.
    for (auto signal : {&VideoEditorModel::durationChanged, &VideoEditorModel::timeChanged,
                        &VideoEditorModel::thumbnailsChanged, &VideoEditorModel::canPlayChanged,
                        &VideoEditorModel::isSequenceChanged, &VideoEditorModel::sequenceStartsChanged})
        connect(&editor, signal, m_refresh, &CoalescedRefresh::request);
    refresh();
}

QString EditorTimeline::hintText() const
{
    return m_hint->text();
}

QString EditorTimeline::durationText() const
{
    return m_duration->text();
}

void EditorTimeline::setRange(double start, double end)
{
    // Not put off through m_refresh: during a drag the strip reads the new range as soon as its
    // request returns.
    m_strip->setRange(start, end);
}

void EditorTimeline::setToolMarkers(const QList<double>& markers)
{
    m_strip->setToolMarkers(markers);
}

void EditorTimeline::setRangeLocked(bool locked)
{
    m_strip->setRangeLocked(locked);
}

void EditorTimeline::refreshNow()
{
    m_refresh->flush();
}

void EditorTimeline::refresh()
{
    m_duration->setText(editorTime(m_editor.duration()));
    m_strip->refresh();
}
