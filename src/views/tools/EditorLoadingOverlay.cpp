/*
 * Puts a spinner, a line of text and a Cancel button on a painted card, with text and button
 * chosen by the editor's preparing state. The card follows no editor signals itself: refresh()
 * runs once at construction and after that only when the owner calls it.
 */
#include "views/tools/EditorLoadingOverlay.h"

#include "editor/VideoEditorModel.h"
#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "views/tools/EditorCards.h"
#include "views/tools/EditorSpinner.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace editorcards;

EditorLoadingOverlay::EditorLoadingOverlay(VideoEditorModel& editor, QWidget* parent)
    : QWidget(parent), m_editor(editor)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* spinner = new EditorSpinner(this);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    m_label = whiteLabel(TextStyle::callout, this);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    m_cancel = new SecondaryButton(tr("Cancel"), this);
    whiteButtonText(m_cancel);
    column->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_editor.cancelPreview(); });
    refresh();
}

QString EditorLoadingOverlay::text() const
{
    return m_label->text();
}

void EditorLoadingOverlay::refresh()
{
    const bool preparing = m_editor.isPreparingPreview();
    m_label->setText(preparing ? tr("Creating a preview…") : tr("Loading video…"));
    // A plain load offers no Cancel, because the button only stops the making of a preview.
    m_cancel->setVisible(preparing);
    // The new text and button change the size the card needs; EditorPlayerArea then places it by
    // its size hint.
    adjustSize();
}

void EditorLoadingOverlay::paintEvent(QPaintEvent*)
{
    paintCard(this, 0.8);
}
