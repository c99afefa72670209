// The editing operations of VideoToolsModel: file panels, the probe and editor refresh that follow the
// first input, the range handles and the split markers.
#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"
#include "engine/common/DownloadError.h"
#include "platform/DesktopServices.h"
#include "platform/MainThread.h"
#include "tools/NumberText.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

void VideoToolsModel::chooseInputs()
{
    const bool isMerge = m_selected == VideoTool::merge;
    const std::optional<QStringList> chosen = platform::DesktopServices::shared().chooseFiles(
        isMerge ? QStringLiteral("Add videos") : QStringLiteral("Choose video"), isMerge);
    if (!chosen || chosen->isEmpty())
        return;
    if (isMerge) {
        QStringList inputs = m_inputs;
        for (const QString& file : *chosen) {
            if (!inputs.contains(file))
                inputs << file;
        }
        setInputs(inputs);
    } else {
        setInputs({chosen->first()});
    }
    m_run->setError({});
}

void VideoToolsModel::chooseSecondary()
{
    const std::optional<QStringList> chosen = platform::DesktopServices::shared().chooseFiles(
        m_selected == VideoTool::subtitles ? QStringLiteral("Choose subtitles") : QStringLiteral("Choose audio"),
        false);
    if (!chosen || chosen->isEmpty())
        return;
    setSecondary(chosen->first());
    m_run->setError({});
}

void VideoToolsModel::chooseOutputDirectory()
{
    const std::optional<QString> folder = platform::DesktopServices::shared().chooseFolder(m_outputDirectory);
    if (folder)
        setOutputDirectory(*folder);
}

void VideoToolsModel::refreshEditor()
{
    const quint64 task = ++m_editorTask;
    disconnect(m_editorWait);
    if (m_inputs.isEmpty()) {
        m_editor->clear();
        m_editedSource.clear();
        return;
    }
    // Runs then once the editor has finished loading (at once when it is not loading).
    const auto afterLoad = [this, task](std::function<void()> then) {
        if (!m_editor->isLoading()) {
            then();
            return;
        }
        m_editorWait = connect(m_editor, &VideoEditorModel::isLoadingChanged, this, [this, task, then] {
            if (m_editor->isLoading())
                return;
            disconnect(m_editorWait);
            if (task == m_editorTask)
                then();
        });
    };
    if (m_selected != VideoTool::merge) {
        const QString file = m_inputs.first();
        m_editor->load(file, false);
        afterLoad([this, task, file] { finishEditorRefresh(task, file); });
        return;
    }
    // The sequence of these very clips is shown or still being made: showing the page again keeps it
    // (making it again would take as long as the first time).
    if (m_editor->sequenceClips() == m_inputs && (m_editor->canPlay() || m_editor->isLoading()))
        return;
    if (m_editor->isSequence()) {
        // The sequence shown is made again for the new clips and stays paused: the user did not ask
        // for playback, and may be on another page by the time it is ready.
        m_editor->loadSequence(m_inputs);
        m_editor->pause();
        return;
    }
    const QString shown = m_editor->sourcePath();
    if (m_inputs.contains(shown) && m_editor->canPlay())
        return;
    m_editor->load(m_inputs.contains(shown) ? shown : m_inputs.first(), false);
}

void VideoToolsModel::finishEditorRefresh(quint64 task, const QString& file)
{
    if (task != m_editorTask || m_inputs.value(0) != file || m_run->isRunning() || m_editedSource == file)
        return;
    const double duration = m_editor->duration();
    if (!(duration > 0))
        return;
    m_editedSource = file;
    m_editing->setStartText(QStringLiteral("0"));
    m_editing->setEndText(NumberText::fixed(m_selected == VideoTool::gif ? std::min(duration, 5.0) : duration, 3));
    m_editing->setCropX(0.5);
    m_editing->setCropY(0.5);
    m_editing->setCropZoom(1.0);
    m_editing->setSplitTimes({});
}

void VideoToolsModel::setRangeStart(double seconds)
{
    if (m_run->isRunning())
        return;
    double value = std::min(seconds, m_editing->rangeEnd() - 0.05);
    if (!(value >= 0))
        value = 0;
    m_editing->setStartText(NumberText::fixed(value, 3));
}

void VideoToolsModel::setRangeEnd(double seconds)
{
    if (m_run->isRunning())
        return;
    const std::optional<double> start = ToolEditingModel::readNumber(m_editing->startText());
    double value = (start && *start >= 0) ? std::max(seconds, *start + 0.05) : std::max(seconds, 0.05);
    value = std::min(value, m_editor->duration());
    m_editing->setEndText(NumberText::fixed(value, 3));
}

void VideoToolsModel::addSplit()
{
    const double t = m_editor->time();
    if (m_run->isRunning() || !(t > 0.05) || !(t < m_editor->duration() - 0.05))
        return;
    QList<double> markers = m_editing->splitTimes();
    for (double marker : markers) {
        if (std::fabs(marker - t) < 0.05)
            return;
    }
    if (m_options != nullptr)
        m_options->setTrimMode(TrimMode::splitAtMarkers);
    markers << t;
    m_editing->setSplitTimes(markers);
}
