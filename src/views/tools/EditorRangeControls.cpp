/*
 * Sets the tool's range from the playback position and shows its start, length and end. The two
 * buttons write to the model, not to the labels; the texts are read back from the model's editing
 * state in refresh(), which the range, running and can-play signals request. The loop choice is
 * kept in the check box alone, and the owner learns of changes through loopSelectionChanged.
 */
#include "views/tools/EditorRangeControls.h"

#include "editor/VideoEditorModel.h"
#include "tools/NumberText.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/EditorGeometry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using editorgeometry::editorTime;

EditorRangeControls::EditorRangeControls(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* column = viewkit::column(this, 12);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_setIn = new SecondaryButton(tr("Set In"), this);
    m_setIn->setToolTip(tr("Use the current frame as the start"));
    m_setOut = new SecondaryButton(tr("Set Out"), this);
    m_setOut->setToolTip(tr("Use the current frame as the end"));
    m_loop = new QCheckBox(tr("Loop selection"), this);
    m_loop->setFont(Theme::font(TextStyle::caption));
    // Set before the signal is connected below, so the initial value is not announced; an owner
    // reads it with loopSelection().
    m_loop->setChecked(true);
    buttons->addWidget(m_setIn);
    buttons->addWidget(m_setOut);
    buttons->addStretch(1);
    buttons->addWidget(m_loop);
    column->addLayout(buttons);

    QFont mono = Theme::systemFont(10);
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    auto* readout = new QHBoxLayout;
    m_in = viewkit::text(QString(), mono, viewkit::Tone::secondary, this);
    m_length = viewkit::text(QString(), mono, viewkit::Tone::secondary, this);
    m_out = viewkit::text(QString(), mono, viewkit::Tone::secondary, this);
    readout->addWidget(m_in);
    readout->addStretch(1);
    readout->addWidget(m_length);
    readout->addStretch(1);
    readout->addWidget(m_out);
    column->addLayout(readout);

    VideoEditorModel* editor = model.editor();
    // The time is read at the click, not here. The editor pointer is captured once, so that editor
    // must live as long as the buttons can be clicked.
    connect(m_setIn, &QPushButton::clicked, this, [this, editor] { m_model.setRangeStart(editor->time()); });
    connect(m_setOut, &QPushButton::clicked, this, [this, editor] { m_model.setRangeEnd(editor->time()); });
    connect(m_loop, &QCheckBox::toggled, this, &EditorRangeControls::loopSelectionChanged);
    // These three signals cover what refresh() reads: the range, whether a run is going on and
    // whether the editor can play.
    m_refresh->follow(model.editing(), &ToolEditingModel::rangeChanged);
    m_refresh->follow(model.run(), &ToolRunModel::isRunningChanged);
    m_refresh->follow(editor, &VideoEditorModel::canPlayChanged);
    refresh();
}

QString EditorRangeControls::inText() const
{
    return m_in->text();
}

QString EditorRangeControls::lengthText() const
{
    return m_length->text();
}

QString EditorRangeControls::outText() const
{
    return m_out->text();
}

bool EditorRangeControls::loopSelection() const
{
    return m_loop->isChecked();
}

// QCheckBox emits toggled only on a real change, so a new value set here also reaches
// loopSelectionChanged, while setting the current value is silent.
void EditorRangeControls::setLoopSelection(bool on)
{
    m_loop->setChecked(on);
}

void EditorRangeControls::refreshNow()
{
    m_refresh->flush();
}

void EditorRangeControls::refresh()
{
    // Disables the whole widget, the loop box included, so the range cannot be changed from here
    // during a run or without a playable video.
    setEnabled(!m_model.run()->isRunning() && m_model.editor()->canPlay());
    const double start = m_model.editing()->rangeStart();
    const double end = m_model.editing()->rangeEnd();
    double length = end - start;
    // The negated test catches NaN as well as an inverted range, because every comparison with NaN
    // is false. A start of 8 and an end of 5 give -3, which reads as 0; a NaN end also gives 0,
    // and editorTime() shows it as "00:00.00".
    if (!(length >= 0))
        length = 0;
    m_in->setText(QStringLiteral("IN  ") + editorTime(start));
    m_length->setText(NumberText::fixed(length, 2) + tr("s selected"));
    m_out->setText(QStringLiteral("OUT  ") + editorTime(end));
}
