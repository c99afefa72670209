/*
 * Shows the editor's preview error on a dark card, with a button that asks the editor for a
 * compatible preview. The card does not listen to the editor: its owner has to call refresh when
 * the error or the preview's availability changes. The editor is held by reference and must
 * outlive the card.
 */
#include "views/tools/EditorErrorOverlay.h"

#include "editor/VideoEditorModel.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "views/tools/EditorCards.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace editorcards;

EditorErrorOverlay::EditorErrorOverlay(VideoEditorModel& editor, QWidget* parent) : QWidget(parent), m_editor(editor)
{
    setMaximumWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* symbol = new SymbolView(QStringLiteral("play.slash"), Theme::metrics(TextStyle::title2).pixelSize, this);
    symbol->setColor(Qt::white);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_message = whiteLabel(TextStyle::callout, this);
    m_message->setWordWrap(true);
    // Measured after whiteLabel has set the font, so the limit is four lines of the callout style.
    m_message->setMaximumHeight(m_message->fontMetrics().lineSpacing() * 4);
    column->addWidget(m_message);
    m_preview = new SecondaryButton(tr("Create compatible preview"), this);
    whiteButtonText(m_preview);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);
    connect(m_preview, &QPushButton::clicked, this, [this] { m_editor.prepareCompatiblePreview(); });
    // Comes last because refresh uses both the label and the button.
    refresh();
}

QString EditorErrorOverlay::message() const
{
    return m_message->text();
}

void EditorErrorOverlay::refresh()
{
    m_message->setText(m_editor.previewError());
    // Set along with the text so that assistive technologies get the current message.
    m_message->setAccessibleName(m_editor.previewError());
    // Offered only where a preview can help: never for a file without a picture or without readable media,
    // nor while the merge sequence is shown.
    m_preview->setVisible(m_editor.canPreparePreview());
}

void EditorErrorOverlay::paintEvent(QPaintEvent*)
{
    paintCard(this, 0.9);
}
