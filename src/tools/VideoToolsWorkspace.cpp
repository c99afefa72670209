/*
 * Builds a model for each listed tool up front, parented to the workspace, so a lookup only reads
 * the hash.
 */
#include "tools/VideoToolsWorkspace.h"

#include "tools/VideoToolsModel.h"

VideoToolsWorkspace::VideoToolsWorkspace(QObject* parent) : QObject(parent)
{
    for (VideoTool tool : videotool::allCases())
        m_models.insert(tool, new VideoToolsModel(tool, this));
}

VideoToolsModel* VideoToolsWorkspace::model(VideoTool tool) const
{
    return m_models.value(tool);
}
