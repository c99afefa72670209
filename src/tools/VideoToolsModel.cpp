#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"

VideoToolsModel::VideoToolsModel(VideoTool tool, QObject* parent)
    : QObject(parent), m_selected(tool), m_editor(new VideoEditorModel(this))
{
}

void VideoToolsModel::setRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    Q_EMIT isRunningChanged();
}
