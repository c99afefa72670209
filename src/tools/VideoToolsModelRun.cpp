// The run lifecycle of VideoToolsModel: checks, the request, the phases of the launched ffmpeg children,
// the outcome, cancelling, and the recent compression outputs a compress run leaves.
#include "tools/VideoToolsModel.h"

#include "editor/VideoEditorModel.h"
#include "engine/common/DownloadError.h"
#include "platform/ProcessHandle.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/CompressionPlan.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Compressions land within a few percent of their target; beyond this the user did not get what they asked.
constexpr double kTargetTolerance = 1.05;

// The output of a target-size compression when it is clearly larger than the target.
std::optional<ToolRunModel::MissedTarget> targetMissedBy(const QStringList& files, const CompressionOptions& options,
                                                         const QString& targetText)
{
    // Returns nothing in target-less runs and when no file was written, so the notice appears only
    // for a size the user asked for.
    if (!options.usesTargetSize || files.isEmpty())
        return std::nullopt;
    const std::optional<double> megabytes = options.targetMegabytes;
    // The negated comparison also turns away a target that is not a number, which a plain "<= 0"
    // would let through.
    if (!megabytes || !(*megabytes > 0))
        return std::nullopt;
    const QFileInfo output(files.first());
    // Megabytes are decimal here. A target of 20 gives a limit of 20 * 1000000 * 1.05 = 21,000,000
    // bytes: a file of 20,900,000 bytes passes silently, one of 21,100,000 is reported.
    if (!output.exists() || !(double(output.size()) > *megabytes * 1000000 * kTargetTolerance))
        return std::nullopt;
    return ToolRunModel::MissedTarget{output.absoluteFilePath(), output.size(), targetText};
}

} // namespace

// The run in progress, shared with the runner's callbacks. The callbacks arrive on the main thread even
// after the model is gone (no receiver is given to the runner), so a child launched for a released model
// is still stopped.
struct VideoToolsModel::RunTicket {
    // Becomes null when the model goes; the callbacks test it before touching anything of the
    // model.
    QPointer<VideoToolsModel> model;
    // Null until the first child is launched, then replaced at each launch, so cancel() and the
    // destructor reach the newest child.
    std::shared_ptr<platform::ProcessHandle> process;
    // What the run was started with. Settings changed on the page meanwhile do not alter the phase
    // texts or the remembered outputs.
    VideoToolRequest request;
    // Size of the source from the probe, taken at the start; none for tools without a compression
    // part.
    std::optional<qint64> sourceBytes;
    QString targetText; // the target size as typed, for the missed-target notice
};

VideoToolsModel::~VideoToolsModel()
{
    // A run must not go on writing into the user's folder with nobody to follow it: stopping its child
    // makes the runner end it as cancelled, remove its temporary folder and place no output.
    if (m_ticket) {
        // From here the callbacks find no model: a launch still queued terminates its own process,
        // and queued progress or completion is dropped.
        m_ticket->model.clear();
        if (m_ticket->process)
            m_ticket->process->terminate();
    }
}

// Works in three steps: refuse what the page can already tell is wrong, copy the page's state into
// a request, then publish the running state and hand the request to the runner. The results of an
// earlier run are cleared only after all checks have passed, so a refusal leaves them on the page.
void VideoToolsModel::start()
{
    if (m_run->isRunning())
        return;
    const VideoTool tool = m_selected;
    const auto setError = [this](const QString& message) {
        m_run->setError(message);
        m_run->report();
    };
    if (m_inputs.isEmpty())
        return setError(QStringLiteral("Choose a video first."));
    // These tools take range, crop or markers from the editing part, which finishEditorRefresh()
    // resets only once the new file has loaded. Starting earlier could apply the previous clip's
    // values to this one.
    if ((tool == VideoTool::trimSplit || tool == VideoTool::cropResize || tool == VideoTool::gif) &&
        (m_editor->isLoading() || m_editor->isPreparingPreview()))
        return setError(QStringLiteral("Wait for the preview to finish loading before exporting."));
    if (tool == VideoTool::replaceAudio && m_secondary.isEmpty())
        return setError(QStringLiteral("Choose a replacement audio file."));
    if (tool == VideoTool::subtitles && m_secondary.isEmpty())
        return setError(QStringLiteral("Choose a subtitle file."));
    if (tool == VideoTool::merge && m_inputs.size() < 2)
        return setError(QStringLiteral("Choose at least two videos to merge."));

    // The times as the fields show them (the panel's selection is only their part inside the clip): a time
    // past the clip's end, which its field names, is refused by the service's check of the source.
    const double start = ToolEditingModel::readNumber(m_editing->startText()).value_or(-1);
    // Text that cannot be read becomes -1, which fails the range test below: a start of -1 is
    // negative, and an end of -1 is not greater than any valid start.
    const double end = ToolEditingModel::readNumber(m_editing->endText()).value_or(-1);
    const double segment =
        m_options != nullptr ? ToolEditingModel::readNumber(m_options->segmentText()).value_or(-1) : -1;
    // Worked out for every tool, but only GIF and trimming to one clip refuse a bad range; the
    // others just carry the values along.
    const bool validRange = start >= 0 && end > start;
    const QString rangeMessage = QStringLiteral("Enter a valid start and end time in seconds.");
    if (tool == VideoTool::compress) {
        const std::optional<ConversionMediaInfo> info = m_compression->activeInfo();
        if (!info)
            return setError(QStringLiteral("Wait for the video details to load."));
        try {
            // The plan itself is thrown away. The call is made for its exception, so that settings
            // that cannot be planned are refused before a run begins.
            CompressionPlan::make(*info, m_compression->options());
        } catch (...) {
            return setError(
                describeFailure(std::current_exception(), QStringLiteral("The compression could not be planned.")));
        }
    } else if (tool == VideoTool::gif) {
        if (!validRange)
            return setError(rangeMessage);
    } else if (tool == VideoTool::trimSplit) {
        // Read without a null test: every tool but compress has an options part.
        const TrimMode mode = m_options->trimMode();
        if (mode == TrimMode::trimClip && !validRange)
            return setError(rangeMessage);
        if (mode == TrimMode::splitIntoParts && !m_options->segmentMessage().isEmpty())
            return setError(m_options->segmentMessage());
        if (mode == TrimMode::splitAtMarkers && m_editing->splitTimes().isEmpty())
            return setError(QStringLiteral("Move the playhead and add a split marker first."));
    }

    // A copy of the page at this moment. The worker reads only this copy, so later edits cannot
    // reach a run in progress.
    VideoToolRequest request;
    request.tool = tool;
    request.inputs = m_inputs;
    // Left unset rather than empty, since the service tests whether the optional holds a value.
    if (!m_secondary.isEmpty())
        request.secondary = m_secondary;
    request.destination = m_outputDirectory;
    request.start = start;
    request.end = end;
    if (m_compression != nullptr)
        request.compression = m_compression->options();
    if (m_options != nullptr) {
        request.speed = m_options->speed();
        request.trim = {m_options->trimMode(), segment, m_editing->splitTimes()};
        request.crop = {m_options->canvas(), m_editing->cropX(), m_editing->cropY(), m_editing->cropZoom()};
        request.subtitleMode = m_options->subtitleMode();
        request.cleanup = m_options->cleanup();
        request.gif = {m_options->gifWidth(), m_options->gifFPS()};
    }

    // The ticket is also the identity of the run: each callback compares its own ticket with
    // m_ticket and does nothing to the model when they differ.
    auto ticket = std::make_shared<RunTicket>();
    ticket->model = this;
    ticket->request = request;
    if (m_compression != nullptr) {
        ticket->targetText = m_compression->targetSizeText().trimmed();
        if (const std::optional<ConversionMediaInfo> info = m_compression->activeInfo())
            ticket->sourceBytes = info->fileSize;
    }

    m_run->setError({});
    m_run->setResults({});
    m_run->setMissedTarget(std::nullopt);
    m_run->setProgress(0.0);
    m_run->setOutputBytes(std::nullopt);
    m_run->setPhase(QStringLiteral("Preparing"));
    m_run->setRunning(true);
    m_run->setCancelling(false);
    m_compressionLaunchCount = 0;
    // Must be set before the runner is called, or a runner that calls back at once would have its
    // launch terminated and its result ignored.
    m_ticket = ticket;
    m_run->report();

    m_runner(
        request, nullptr,
        [ticket](const std::shared_ptr<platform::ProcessHandle>& process) {
            VideoToolsModel* model = ticket->model.data();
            if (model == nullptr || model->m_ticket != ticket) {
                // The run is no longer followed by a model, so its child has nobody left who could
                // cancel it.
                process->terminate();
                return;
            }
            model->onLaunched(process);
        },
        [ticket](std::optional<double> fraction, std::optional<qint64> bytes) {
            VideoToolsModel* model = ticket->model.data();
            if (model != nullptr && model->m_ticket == ticket) {
                model->m_run->setProgress(fraction);
                model->m_run->setOutputBytes(bytes);
            }
        },
        [ticket](const VideoToolResult& result) {
            VideoToolsModel* model = ticket->model.data();
            if (model != nullptr && model->m_ticket == ticket)
                model->onCompleted(result, *ticket);
        });
}

// Called once for each ffmpeg child, so several times in a run that has two passes or falls back
// to another encoder.
void VideoToolsModel::onLaunched(const std::shared_ptr<platform::ProcessHandle>& process)
{
    m_ticket->process = process;
    // cancel() came before this child existed and could not terminate it, so the stop is carried
    // out now.
    if (m_run->isCancelling()) {
        process->terminate();
        return;
    }
    if (m_selected != VideoTool::compress) {
        m_run->setPhase(QStringLiteral("Processing"));
        return;
    }
    // The launch number is the only sign of which step has begun; the service does not name its
    // steps.
    ++m_compressionLaunchCount;
    const CompressionOptions& options = m_ticket->request.compression;
    // In the two-pass case a third launch, the one-pass retry, keeps the text of pass 2.
    if (options.usesTargetSize && options.accurateSize) {
        m_run->setPhase(m_compressionLaunchCount == 1 ? QStringLiteral("Measuring · pass 1 of 2")
                                                      : QStringLiteral("Compressing · pass 2 of 2"));
    } else if (m_compressionLaunchCount == 1) {
        m_run->setPhase(QStringLiteral("Compressing"));
    } else {
        m_run->setPhase(QStringLiteral("Compressing · software fallback"));
        // The second encoder starts from the beginning and reports over the whole 0 to 1 range
        // again.
        m_run->setProgress(0.0);
    }
}

// Ends the run for success, failure and cancelling alike. The ticket stays valid after m_ticket is
// reset because the calling callback holds its own reference to it.
void VideoToolsModel::onCompleted(const VideoToolResult& result, const RunTicket& ticket)
{
    const VideoToolRequest& request = ticket.request;
    m_ticket.reset();
    m_run->setRunning(false);
    m_run->setCancelling(false);
    if (result.succeeded()) {
        m_run->setResults(result.files);
        if (m_selected == VideoTool::compress) {
            rememberOutputs(result.files, request, ticket.sourceBytes);
            m_run->setMissedTarget(targetMissedBy(result.files, request.compression, ticket.targetText));
        }
        m_run->setProgress(1.0);
        m_run->setPhase(QStringLiteral("Finished"));
    } else {
        m_run->setProgress(std::nullopt);
        m_run->setPhase(QString());
        // A cancelled run comes this way too; its message is "Cancelled.".
        m_run->setError(result.message());
    }
    m_run->report();
}

// Only asks for the stop. The page stays running until onCompleted() arrives, and a request that
// comes after the service's last check can still end with finished files.
void VideoToolsModel::cancel()
{
    if (!m_run->isRunning())
        return;
    m_run->setCancelling(true);
    m_run->setPhase(QStringLiteral("Cancelling"));
    // Without a child yet there is nothing to terminate; onLaunched() then sees the cancelling
    // state and does it.
    if (m_ticket && m_ticket->process)
        m_ticket->process->terminate();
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
        // A file that has already gone is remembered with size 0 instead of being left out.
        output.bytes = info.exists() ? info.size() : 0;
        output.originalBytes = originalBytes;
        output.quality = quality;
        outputs << output;
    }
    // New entries go in front, so cutting at the limit drops the oldest: 30 remembered and 1 new
    // make 31, and the last one goes.
    outputs << m_recentOutputs;
    setRecentOutputs(outputs.mid(0, recentcompressionoutputs::kLimit));
    recentcompressionoutputs::store(m_recentOutputs);
}

void VideoToolsModel::clearRecentOutputs()
{
    // The stored list belongs to the compress page; without this test another tool's page would
    // erase it.
    if (m_selected != VideoTool::compress)
        return;
    setRecentOutputs({});
    recentcompressionoutputs::clear();
}
