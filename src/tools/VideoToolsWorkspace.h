#pragma once

#include "tools/VideoTool.h"

#include <QHash>
#include <QObject>

class VideoToolsModel;

// The main window's holder of the ten tool models, one per tool, all made at construction. Each page keeps
// its inputs, options, range, markers, results and a run in progress while another page is shown. Releasing
// the workspace releases the models, which stops their runs (see ~VideoToolsModel).
class VideoToolsWorkspace : public QObject {
    Q_OBJECT
public:
    explicit VideoToolsWorkspace(QObject* parent = nullptr);

    // The model of that tool; the same object on every call.
    VideoToolsModel* model(VideoTool tool) const;

private:
    QHash<VideoTool, VideoToolsModel*> m_models;
};
