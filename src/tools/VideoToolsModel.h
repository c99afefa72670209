#pragma once

#include "tools/VideoTool.h"

#include <QObject>

class VideoEditorModel;

// The state of one tool page. It owns its editor for its whole lifetime.
class VideoToolsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
public:
    explicit VideoToolsModel(VideoTool tool, QObject* parent = nullptr);

    VideoTool selected() const { return m_selected; }
    VideoEditorModel* editor() const { return m_editor; }
    // True while a run of the tool is in progress.
    bool isRunning() const { return m_isRunning; }

Q_SIGNALS:
    void isRunningChanged();

protected:
    void setRunning(bool value);

private:
    VideoTool m_selected;
    VideoEditorModel* m_editor;
    bool m_isRunning = false;
};
