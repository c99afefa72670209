#include "views/tools/VideoEditorPanel.h"

#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "views/tools/EditorPreviewPanel.h"

#include <QVBoxLayout>

VideoEditorPanel::VideoEditorPanel(VideoToolsModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_preview(new EditorPreviewPanel(*model.editor(), this)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
    m_refresh->follow(&m_model, &VideoToolsModel::trimModeChanged);
    refresh();
}

bool VideoEditorPanel::selectsRange() const
{
    const VideoTool tool = m_model.selected();
    return tool == VideoTool::gif ||
           (tool == VideoTool::trimSplit && m_model.trimMode() == QStringLiteral("Trim clip"));
}

void VideoEditorPanel::refresh()
{
    m_preview->setSelectsRange(selectsRange());
    m_preview->setCropEnabled(m_model.selected() == VideoTool::cropResize);
}
