/*
 * Runs a queue of downloads one at a time and keeps each job's state in a list model that views
 * follow. A job is built by makeJob(), appended by enqueue(), picked by startNextIfNeeded() and
 * handed to the run part, whose callbacks bring progress to apply() and the outcome to finish(),
 * which starts the next queued job. In-place changes go through changeJob(), so the list row and
 * the signals stay in step. Steps that can alter the computed values end with updateQueueState(),
 * after any new run has started, so one signal covers the whole step.
 */
#include "model/DownloadQueueModel.h"

#include "engine/signin/YouTubeSessionContext.h"
#include "model/DownloadRunPart.h"
#include "model/RecipeSelectionModel.h"
#include "platform/DesktopServices.h"
#include "platform/SetIfChanged.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const QString labelSeparator = QStringLiteral(" \u00B7 ");

} // namespace

DownloadQueueModel::DownloadQueueModel(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock,
                                       QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_list(new DownloadJobListModel(this)),
      m_run(new DownloadRunPart(std::move(engine), this))
{
}

DownloadJob DownloadQueueModel::makeJob(const VideoInfo& info, const QUrl& url,
                                        const std::optional<VideoFormat>& format, bool audio,
                                        const RecipeOptions& options, const QUrl& destination,
                                        const std::optional<SubtitleTrack>& subtitle,
                                        const std::optional<QString>& recipeName)
{
    DownloadJobFields fields;
    fields.url = url;
    fields.title = info.title;
    fields.audioOnly = audio;
    fields.destination = RecipeSelectionModel::folderPath(destination);
    fields.subtitleTrack = subtitle;
    fields.maximumSourceBytes = options.maximumBytes();
    fields.recipeName = recipeName;
    fields.thumbnailURL = info.thumbnailURL;
    fields.status = DownloadStatus::queued;

    QString variant;
    // A missing format takes the audio branch as well, which is what lets the other branch
    // dereference format without a check.
    if (audio || !format) {
        fields.selectionLabel = QStringLiteral("Audio only \u00B7 MP3");
        fields.formatSelector = QStringLiteral("bestaudio/best");
        fields.outputExtension = QStringLiteral("mp3");
        fields.requiresConversion = false;
        fields.expectedParts = 1;
        variant = QStringLiteral("audio-mp3");
    } else {
        fields.selectionLabel = format->label();
        fields.outputExtension = format->outputExtension();
        fields.requiresConversion = !format->directMP4;
        fields.exactFirstPartBytes = format->exactBytes;
        fields.estimatedFirstPartBytes = format->estimatedBytes;
        if (!format->hasAudio) {
            fields.exactSecondPartBytes = format->exactAudioBytes;
            fields.estimatedSecondPartBytes = format->estimatedAudioBytes;
        }
        fields.videoFormatID = format->id;
        fields.audioFormatID = format->audioFormatID;
        // With a video id of 137 and an audio id of 140 the selector becomes "137+140" and two
        // parts are expected; without an audio id it is just "137" and one part.
        if (!format->hasAudio && format->audioFormatID) {
            fields.formatSelector = format->id + QLatin1Char('+') + *format->audioFormatID;
            fields.expectedParts = 2;
        } else {
            fields.formatSelector = format->id;
            fields.expectedParts = 1;
        }
        // The variant carries the choice into the output template: height 1080 with ids 137 and
        // 140 gives "1080p-v137-a140", and without an audio id "1080p-v137-aembedded".
        variant = QString::number(format->height) + QStringLiteral("p-v") + format->id + QStringLiteral("-a") +
                  format->audioFormatID.value_or(QStringLiteral("embedded"));
    }
    fields.outputTemplate = RecipeNamings::templateFor(options.naming, variant);
    return DownloadJob(fields);
}

const std::optional<QUuid>& DownloadQueueModel::activeJobID() const
{
    return m_run->activeJobID();
}

qsizetype DownloadQueueModel::indexOf(const QUuid& id) const
{
    return m_list->rowOf(id);
}

std::optional<DownloadJob> DownloadQueueModel::job(const QUuid& jobID) const
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return std::nullopt;
    return jobs().at(index);
}

void DownloadQueueModel::changeJob(qsizetype index, const std::function<void(DownloadJob&)>& change)
{
    // The change runs on a copy because replace() needs the old job still in the list to find what
    // differs; an equal result sends no signals.
    DownloadJob job = jobs().at(index);
    change(job);
    if (!m_list->replace(static_cast<int>(index), job))
        return;
    Q_EMIT jobsChanged();
    Q_EMIT jobChanged(job.id);
}

void DownloadQueueModel::enqueue(const DownloadJob& job)
{
    m_list->append(job);
    Q_EMIT jobsChanged();
    startNextIfNeeded();
    updateQueueState();
}

std::optional<QUuid> DownloadQueueModel::enqueueQuickDownload(const VideoInfo& info, const QUrl& url,
                                                              const std::optional<QString>& formatID, bool audioOnly,
                                                              const RecipeOptions& options, const QUrl& destination,
                                                              const std::optional<QString>& recipeName)
{
    if (!YouTubeSessionContext::isYouTube(url))
        return std::nullopt;
    std::optional<VideoFormat> format;
    if (audioOnly) {
        if (options.maximumBytes())
            return std::nullopt;
    } else {
        if (formatID) {
            for (const VideoFormat& candidate : info.recipeFormats) {
                if (candidate.id == *formatID) {
                    format = candidate;
                    break;
                }
            }
        }
        if (!format || !options.matches(*format))
            return std::nullopt;
    }
    const DownloadJob job =
        makeJob(info, url, format, audioOnly, options, destination,
                RecipeSelectionModel::trackForLanguage(info.subtitleTracks, options.subtitleLanguage), recipeName);
    enqueue(job);
    return job.id;
}

void DownloadQueueModel::update(const QUuid& jobID, const std::function<void(DownloadJob&)>& change)
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return;
    changeJob(index, change);
    updateQueueState();
}

// ---- Running ----

void DownloadQueueModel::startNextIfNeeded()
{
    // One run at a time: while the run part has an active id nothing is picked, and finish() calls
    // here again once the run is released.
    if (m_run->activeJobID())
        return;
    // The first queued job in list order wins, so a retried job at row 0 runs before a queued one
    // at row 3.
    const auto next = std::find_if(jobs().cbegin(), jobs().cend(),
                                   [](const DownloadJob& job) { return job.status == DownloadStatus::queued; });
    if (next == jobs().cend())
        return;
    const qsizetype index = next - jobs().cbegin();

    Q_EMIT runStarting();
    const QUuid id = jobs().at(index).id;
    changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::preparing; });

    // The run part calls back on the main thread, only for this run and only while it (a child of this
    // part) exists.
    DownloadRunPart::Handlers handlers;
    // Looks the job up by id on each call, so a cancel made after the start turns the answer to
    // false.
    handlers.keepProcess = [this, id] {
        const qsizetype at = indexOf(id);
        return at >= 0 && jobs().at(at).status != DownloadStatus::cancelled;
    };
    handlers.progress = [this, id](const DownloadProgress& progress) { apply(progress, id); };
    handlers.retrying = [this, id](int attempt) {
        const qsizetype at = indexOf(id);
        if (at < 0 || jobs().at(at).status == DownloadStatus::cancelled)
            return;
        changeJob(at, [attempt](DownloadJob& job) { job.markRetrying(attempt); });
    };
    handlers.completed = [this, id](const DownloadResult& result) { finish(id, result); };
    // The job is read from the list again here so that the run part gets it with the preparing
    // status set above.
    m_run->start(jobs().at(index), std::move(handlers));
}

void DownloadQueueModel::apply(const DownloadProgress& progress, const QUuid& jobID)
{
    const qsizetype index = indexOf(jobID);
    // cancel() marks the job before it stops the run, so progress may still arrive for a cancelled
    // job; it is ignored.
    if (index < 0 || jobs().at(index).status == DownloadStatus::cancelled)
        return;
    changeJob(index, [&progress](DownloadJob& job) { job.recordDownload(progress); });
}

// Folds the outcome of the active run into its job, releases the run and moves on to the next
// queued job. A job that was cancelled keeps that status whatever the result says, but its run
// must still be released or the queue would stay blocked.
void DownloadQueueModel::finish(const QUuid& jobID, const DownloadResult& result)
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return;
    // A completion that does not belong to the running job (it already ended) changes nothing.
    if (m_run->activeJobID() != jobID)
        return;

    if (jobs().at(index).status != DownloadStatus::cancelled) {
        if (result.succeeded()) {
            const DownloadedMedia media = *result.media;
            const QDateTime now = m_clock->now();
            changeJob(index, [&media, &now](DownloadJob& job) {
                job.status = DownloadStatus::completed;
                job.fileURL = media.file;
                job.completedBytes = media.info.fileSize;
                job.requiresConversion = media.requiresConversion;
                if (!job.audioOnly) {
                    // The container comes from the file that came out ("1080p · MKV · 60 fps" becomes
                    // "1080p · MP4 · 60 fps" for an .mp4).
                    QStringList pieces = job.selectionLabel.split(labelSeparator);
                    const QString extension = QFileInfo(media.file).suffix().toUpper();
                    // A label with no separator has no second piece to replace, and a file with no
                    // suffix gives nothing to put there, so both leave the label alone.
                    if (pieces.size() >= 2 && !extension.isEmpty()) {
                        pieces[1] = extension;
                        job.selectionLabel = pieces.join(labelSeparator);
                    }
                }
                job.completedAt = now;
            });
        } else if (result.isCancelled()) {
            // Stopped without a cancel of ours (the application quit): not a failure.
            changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::cancelled; });
        } else {
            const QString message = result.errorDescription();
            const bool jobNeedsSession = result.needsSessionSettings();
            changeJob(index, [&message, jobNeedsSession](DownloadJob& job) {
                job.status = DownloadStatus::failed;
                job.errorMessage = message;
                job.needsSession = jobNeedsSession;
            });
        }
    }

    // The order matters: startNextIfNeeded() does nothing while an active id remains, so the run
    // is released first. The queue state is published last, so that going from one job straight to
    // the next shows no idle moment in between.
    m_run->finishRun();
    updateNeedsSession();
    startNextIfNeeded();
    updateQueueState();
}

void DownloadQueueModel::updateNeedsSession()
{
    const bool needed = std::any_of(jobs().cbegin(), jobs().cend(), [](const DownloadJob& job) {
        return job.status == DownloadStatus::failed && job.needsSession;
    });
    if (!platform::setIfChanged(m_needsSession, needed))
        return;
    Q_EMIT needsSessionChanged();
}

bool DownloadQueueModel::waitsForSignIn() const
{
    // m_needsSession is refreshed only by updateNeedsSession(), so the list is scanned as well to
    // catch a job altered through update() since then.
    return m_needsSession || std::any_of(jobs().cbegin(), jobs().cend(), [](const DownloadJob& job) {
               return job.status == DownloadStatus::failed && job.needsSession;
           });
}

void DownloadQueueModel::updateQueueState()
{
    const bool active = isDownloadActive();
    const bool waits = waitsForSignIn();
    // Both values are stored before either result is tested; joining the two calls with || would
    // skip the second whenever the first had changed.
    const bool activeChanged = platform::setIfChanged(m_isDownloadActive, active);
    const bool waitsChanged = platform::setIfChanged(m_waitsForSignIn, waits);
    if (!activeChanged && !waitsChanged)
        return;
    Q_EMIT queueStateChanged();
}

// ---- Actions ----

void DownloadQueueModel::cancel(const QUuid& jobID)
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return;
    const DownloadStatus status = jobs().at(index).status;
    if (status == DownloadStatus::completed || status == DownloadStatus::cancelled || status == DownloadStatus::failed)
        return;
    // The status is set before the run is told to stop, so callbacks that come during or after the
    // stop already see a cancelled job. For a running job, finish() later releases the run and
    // updates the queue state.
    changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::cancelled; });
    m_run->cancel(jobID);
}

void DownloadQueueModel::retry(const QUuid& jobID)
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return;
    const DownloadStatus status = jobs().at(index).status;
    if (status != DownloadStatus::failed && status != DownloadStatus::cancelled)
        return;
    // A cancelled job whose run has not reported its end yet.
    if (m_run->activeJobID() == jobID)
        return;
    changeJob(index, [](DownloadJob& job) { job.resetForRetry(); });
    // The retried job may have been the last one waiting for a sign-in, so the notice is worked
    // out again before the next start.
    updateNeedsSession();
    startNextIfNeeded();
    updateQueueState();
}

// ---- Converted downloads ----

void DownloadQueueModel::showConvertedFile(const QUuid& jobID, const QString& output, ConversionPreset preset)
{
    const QFileInfo produced(output);
    const QString label = QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(preset);
    // Capturing by reference works because update() runs the change before it returns. If the new
    // file is not on disk, completedBytes keeps its earlier value.
    update(jobID, [&](DownloadJob& job) {
        job.fileURL = output;
        job.requiresConversion = false;
        job.selectionLabel = label;
        if (produced.exists())
            job.completedBytes = produced.size();
    });
}

void DownloadQueueModel::reveal(const DownloadJob& job)
{
    if (!job.fileURL || job.fileURL->isEmpty())
        return;
    platform::DesktopServices::shared().reveal(*job.fileURL);
}

void DownloadQueueModel::revealJob(const QUuid& jobID)
{
    if (const auto current = job(jobID))
        reveal(*current);
}

void DownloadQueueModel::resumeAfterSignIn()
{
    // The waiting jobs are all requeued before one is started, so they then run one by one in list
    // order.
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const DownloadJob& job = jobs().at(i);
        if (job.status == DownloadStatus::failed && job.needsSession)
            changeJob(i, [](DownloadJob& changed) { changed.resetForRetry(); });
    }
    updateNeedsSession();
    startNextIfNeeded();
    updateQueueState();
}

void DownloadQueueModel::stop()
{
    // Job statuses are not touched here; a cancelled result that reaches finish() marks the job
    // cancelled.
    m_run->stop();
}
