/*
 * Holds the state of one tool's page and passes changes on to its parts. Each setter emits its
 * signal only when the value really changes, so bindings that write a value back do not loop. New
 * inputs go to the compression model first, if there is one, and then to the editor.
 */
#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"
#include "platform/SetIfChanged.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString defaultOutputDirectory()
{
    const QStringList downloads = QStandardPaths::standardLocations(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && !downloads.first().isEmpty())
        return downloads.first();
    return QDir::homePath();
}

} // namespace

// Exactly one of m_compression and m_options is created, so either must be tested for null before
// use. m_editing is given m_editor, which therefore has to be declared before it in the class. The
// parts are children of this object and are deleted with it.
VideoToolsModel::VideoToolsModel(VideoTool tool, QObject* parent)
    : QObject(parent), m_selected(tool), m_editor(new VideoEditorModel(this)), m_run(new ToolRunModel(this)),
      m_editing(new ToolEditingModel(m_editor, this)),
      m_compression(tool == VideoTool::compress ? new CompressionOptionsModel(this) : nullptr),
      m_options(tool == VideoTool::compress ? nullptr : new ToolOptionsModel(this)), m_runner(&VideoToolsService::run),
      m_outputDirectory(defaultOutputDirectory())
{
    if (m_selected == VideoTool::compress)
        m_recentOutputs = recentcompressionoutputs::load();
}

void VideoToolsModel::setRunner(ToolRunner runner)
{
    m_runner = std::move(runner);
}

void VideoToolsModel::setInspector(Inspector inspector)
{
    // For the other tools the inspector is dropped.
    if (m_compression != nullptr)
        m_compression->setInspector(std::move(inspector));
}

void VideoToolsModel::setInputs(const QStringList& value)
{
    if (!platform::setIfChanged(m_inputs, value))
        return;
    Q_EMIT inputsChanged();
    if (m_compression != nullptr) {
        // The source has to be set before its information is refreshed; without inputs it is an
        // empty path.
        m_compression->setSource(m_inputs.value(0));
        m_compression->refreshInfo();
    }
    refreshEditor();
}

void VideoToolsModel::setSecondary(const QString& value)
{
    if (platform::setIfChanged(m_secondary, value))
        Q_EMIT secondaryChanged();
}

void VideoToolsModel::setOutputDirectory(const QString& value)
{
    if (platform::setIfChanged(m_outputDirectory, value))
        Q_EMIT outputDirectoryChanged();
}

void VideoToolsModel::setRecentOutputs(const QList<RecentCompressionOutput>& value)
{
    if (platform::setIfChanged(m_recentOutputs, value))
        Q_EMIT recentOutputsChanged();
}
