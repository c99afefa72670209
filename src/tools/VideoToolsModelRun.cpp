// The run lifecycle of VideoToolsModel: checks, the request, the phases of the launched ffmpeg children,
// the outcome, cancelling, and the recent compression outputs a compress run leaves.
#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"
#include "engine/DownloadError.h"
#include "platform/ProcessHandle.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Compressions land within a few percent of their target; beyond this the user did not get what they asked.
constexpr double kTargetTolerance = 1.05;

// The output of a target-size compression when it is clearly larger than the target.
std::optional<VideoToolsModel::MissedTarget> targetMissedBy(const QStringList& files, const CompressionOptions& options,
                                                            const QString& targetText)
{
    if (!options.usesTargetSize || files.isEmpty())
        return std::nullopt;
    const std::optional<double> megabytes = options.targetMegabytes;
    if (!megabytes || !(*megabytes > 0))
        return std::nullopt;
    const QFileInfo output(files.first());
    if (!output.exists() || !(double(output.size()) > *megabytes * 1000000 * kTargetTolerance))
        return std::nullopt;
    return VideoToolsModel::MissedTarget{output.absoluteFilePath(), output.size(), targetText};
}

} // namespace

// The run in progress, shared with the runner's callbacks. The callbacks arrive on the main thread even
// after the model is gone (no receiver is given to the runner), so a child launched for a released model
// is still stopped.
struct VideoToolsModel::RunTicket {
    QPointer<VideoToolsModel> model;
    std::shared_ptr<platform::ProcessHandle> process;
    VideoToolRequest request;
    std::optional<qint64> sourceBytes;
    QString targetText; // the target size as typed, for the missed-target notice
};

VideoToolsModel::~VideoToolsModel()
{
    // A run must not go on writing into the user's folder with nobody to follow it: stopping its child
    // makes the runner end it as cancelled, remove its temporary folder and place no output.
    if (m_run) {
        m_run->model.clear();
        if (m_run->process)
            m_run->process->terminate();
    }
}

void VideoToolsModel::start()
{
    if (m_isRunning)
        return;
    const VideoTool tool = m_selected;
    if (m_inputs.isEmpty())
        return setError(QStringLiteral("Choose a video first."));
    if ((tool == VideoTool::trimSplit || tool == VideoTool::cropResize || tool == VideoTool::gif) &&
        (m_editor->isLoading() || m_editor->isPreparingPreview()))
        return setError(QStringLiteral("Wait for the preview to finish loading before exporting."));
    if (tool == VideoTool::replaceAudio && m_secondary.isEmpty())
        return setError(QStringLiteral("Choose a replacement audio file."));
    if (tool == VideoTool::subtitles && m_secondary.isEmpty())
        return setError(QStringLiteral("Choose a subtitle file."));
    if (tool == VideoTool::merge && m_inputs.size() < 2)
        return setError(QStringLiteral("Choose at least two videos to merge."));

    const double start = readNumber(m_startText).value_or(-1);
    const double end = readNumber(m_endText).value_or(-1);
    const double segment = readNumber(m_segmentText).value_or(-1);
    const bool validRange = start >= 0 && end > start;
    const QString rangeMessage = QStringLiteral("Enter a valid start and end time in seconds.");
    if (tool == VideoTool::compress) {
        if (m_compressionInfoSource != m_inputs.first() || !m_compressionInfo)
            return setError(QStringLiteral("Wait for the video details to load."));
        try {
            CompressionPlan::make(*m_compressionInfo, compressionOptions());
        } catch (...) {
            return setError(
                describeFailure(std::current_exception(), QStringLiteral("The compression could not be planned.")));
        }
    } else if (tool == VideoTool::gif) {
        if (!validRange)
            return setError(rangeMessage);
    } else if (tool == VideoTool::trimSplit) {
        if (m_trimMode == TrimMode::trimClip && !validRange)
            return setError(rangeMessage);
        if (m_trimMode == TrimMode::splitIntoParts && !(segment > 0))
            return setError(QStringLiteral("Enter a segment length greater than zero."));
        if (m_trimMode == TrimMode::splitAtMarkers && m_splitTimes.isEmpty())
            return setError(QStringLiteral("Move the playhead and add a split marker first."));
    }

    VideoToolRequest request;
    request.tool = tool;
    request.inputs = m_inputs;
    if (!m_secondary.isEmpty())
        request.secondary = m_secondary;
    request.destination = m_outputDirectory;
    request.compression = compressionOptions();
    request.speed = m_speed;
    request.start = start;
    request.end = end;
    request.trim = {m_trimMode, segment, m_splitTimes};
    request.crop = {m_canvas, m_cropX, m_cropY, m_cropZoom};
    request.subtitleMode = m_subtitleMode;
    request.cleanup = m_cleanup;
    request.gif = {m_gifWidth, m_gifFPS};

    auto ticket = std::make_shared<RunTicket>();
    ticket->model = this;
    ticket->request = request;
    ticket->targetText = m_compressionTargetSizeText.trimmed();
    if (const std::optional<ConversionMediaInfo> info = activeCompressionInfo())
        ticket->sourceBytes = info->fileSize;

    setError({});
    setResults({});
    setMissedTarget(std::nullopt);
    setProgress(0.0);
    setOutputBytes(std::nullopt);
    setPhase(QStringLiteral("Preparing"));
    setRunning(true);
    setCancelling(false);
    m_compressionLaunchCount = 0;
    m_run = ticket;

    m_runner(
        request, nullptr,
        [ticket](const std::shared_ptr<platform::ProcessHandle>& process) {
            VideoToolsModel* model = ticket->model.data();
            if (model == nullptr || model->m_run != ticket) {
                process->terminate();
                return;
            }
            model->onLaunched(process);
        },
        [ticket](std::optional<double> fraction, std::optional<qint64> bytes) {
            VideoToolsModel* model = ticket->model.data();
            if (model != nullptr && model->m_run == ticket)
                model->onProgress(fraction, bytes);
        },
        [ticket](const VideoToolResult& result) {
            VideoToolsModel* model = ticket->model.data();
            if (model != nullptr && model->m_run == ticket)
                model->onCompleted(result, *ticket);
        });
}

void VideoToolsModel::onLaunched(const std::shared_ptr<platform::ProcessHandle>& process)
{
    m_run->process = process;
    if (m_isCancelling) {
        process->terminate();
        return;
    }
    if (m_selected != VideoTool::compress) {
        setPhase(QStringLiteral("Processing"));
        return;
    }
    ++m_compressionLaunchCount;
    const CompressionOptions& options = m_run->request.compression;
    if (options.usesTargetSize && options.accurateSize) {
        setPhase(m_compressionLaunchCount == 1 ? QStringLiteral("Measuring · pass 1 of 2")
                                               : QStringLiteral("Compressing · pass 2 of 2"));
    } else if (m_compressionLaunchCount == 1) {
        setPhase(QStringLiteral("Compressing"));
    } else {
        setPhase(QStringLiteral("Compressing · software fallback"));
        setProgress(0.0);
    }
}

void VideoToolsModel::onProgress(std::optional<double> fraction, std::optional<qint64> bytes)
{
    setProgress(fraction);
    setOutputBytes(bytes);
}

void VideoToolsModel::onCompleted(const VideoToolResult& result, const RunTicket& ticket)
{
    const VideoToolRequest& request = ticket.request;
    m_run.reset();
    setRunning(false);
    setCancelling(false);
    if (result.succeeded()) {
        setResults(result.files);
        if (m_selected == VideoTool::compress) {
            rememberOutputs(result.files, request, ticket.sourceBytes);
            setMissedTarget(targetMissedBy(result.files, request.compression, ticket.targetText));
        }
        setProgress(1.0);
        setPhase(QStringLiteral("Finished"));
    } else {
        setProgress(std::nullopt);
        setPhase(QString());
        setError(result.message());
    }
}

void VideoToolsModel::cancel()
{
    if (!m_isRunning)
        return;
    setCancelling(true);
    setPhase(QStringLiteral("Cancelling"));
    if (m_run && m_run->process)
        m_run->process->terminate();
}

void VideoToolsModel::rememberOutputs(const QStringList& files, const VideoToolRequest& request,
                                      std::optional<qint64> originalBytes)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString quality = request.compression.usesTargetSize
                                ? QStringLiteral("Target size")
                                : compressionquality::rawValue(request.compression.quality);
    QList<RecentCompressionOutput> outputs;
    for (const QString& file : files) {
        RecentCompressionOutput output;
        output.id = QUuid::createUuid();
        output.path = file;
        output.createdAt = now;
        const QFileInfo info(file);
        output.bytes = info.exists() ? info.size() : 0;
        output.originalBytes = originalBytes;
        output.quality = quality;
        outputs << output;
    }
    outputs << m_recentOutputs;
    setRecentOutputs(outputs.mid(0, recentcompressionoutputs::kLimit));
    recentcompressionoutputs::store(m_recentOutputs);
}

void VideoToolsModel::clearRecentOutputs()
{
    if (m_selected != VideoTool::compress)
        return;
    setRecentOutputs({});
    recentcompressionoutputs::clear();
}
