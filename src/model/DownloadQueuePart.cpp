/*
 * Holds download jobs in a list model, runs the queued ones one after another and reports through
 * a set of callbacks, m_events, instead of Qt signals. startNextIfNeeded() marks the first queued
 * job as preparing and gives it to the run part; progress comes back through apply() and the
 * outcome through finish(), which frees the run and starts the next job. In-place edits pass
 * through changeJob(), which tells listeners about the job and, when its status or sign-in flag
 * moved, about the state as well.
 */
#include "model/DownloadQueuePart.h"

#include "model/DownloadRunPart.h"
#include "platform/SetIfChanged.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

const QString labelSeparator = QStringLiteral(" \u00B7 ");

} // namespace

DownloadQueuePart::DownloadQueuePart(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_list(new DownloadJobListModel(this)),
      m_run(new DownloadRunPart(std::move(engine), this))
{
}

const std::optional<QUuid>& DownloadQueuePart::activeJobID() const
{
    return m_run->activeJobID();
}

qsizetype DownloadQueuePart::indexOf(const QUuid& id) const
{
    return m_list->rowOf(id);
}

std::optional<DownloadJob> DownloadQueuePart::job(const QUuid& jobID) const
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return std::nullopt;
    return jobs().at(index);
}

void DownloadQueuePart::changeJob(qsizetype index, const std::function<void(DownloadJob&)>& change)
{
    DownloadJob job = jobs().at(index);
    // The old status and sign-in flag are saved because stateChanged is sent from here only when
    // one of them differs; a progress tick that changes just the byte counts sends jobsChanged and
    // jobChanged alone.
    const DownloadStatus status = job.status;
    const bool jobNeedsSession = job.needsSession;
    change(job);
    if (!m_list->replace(static_cast<int>(index), job))
        return;
    notify(m_events.jobsChanged);
    if (m_events.jobChanged)
        m_events.jobChanged(job.id);
    if (job.status != status || job.needsSession != jobNeedsSession)
        notify(m_events.stateChanged);
}

void DownloadQueuePart::enqueue(const DownloadJob& job)
{
    m_list->append(job);
    notify(m_events.jobsChanged);
    // Appending does not pass through changeJob(), so the state notice is sent by hand; it goes
    // out before any start, which then sends its own.
    notify(m_events.stateChanged);
    startNextIfNeeded();
}

void DownloadQueuePart::update(const QUuid& jobID, const std::function<void(DownloadJob&)>& change)
{
    const qsizetype index = indexOf(jobID);
    if (index >= 0)
        changeJob(index, change);
}

// ---- Running ----

void DownloadQueuePart::startNextIfNeeded()
{
    if (m_run->activeJobID())
        return;
    const auto next = std::find_if(jobs().cbegin(), jobs().cend(),
                                   [](const DownloadJob& job) { return job.status == DownloadStatus::queued; });
    if (next == jobs().cend())
        return;
    const qsizetype index = next - jobs().cbegin();

    notify(m_events.startingRun);
    // The callbacks below hold the id, not the row, and look the job up afresh on each call, so
    // they see its status at that moment.
    const QUuid id = jobs().at(index).id;
    changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::preparing; });

    // The run part calls back on the main thread, only for this run and only while it (a child of this
    // part) exists.
    DownloadRunPart::Handlers handlers;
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
    m_run->start(jobs().at(index), std::move(handlers));
}

void DownloadQueuePart::apply(const DownloadProgress& progress, const QUuid& jobID)
{
    const qsizetype index = indexOf(jobID);
    // Progress can trail in after cancel() has set the status; dropping it keeps the cancelled job
    // as it was.
    if (index < 0 || jobs().at(index).status == DownloadStatus::cancelled)
        return;
    changeJob(index, [&progress](DownloadJob& job) { job.recordDownload(progress); });
}

void DownloadQueuePart::finish(const QUuid& jobID, const DownloadResult& result)
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return;
    // A completion that does not belong to the running job (it already ended) changes nothing.
    if (m_run->activeJobID() != jobID)
        return;

    // A cancelled job ignores the result, even a successful one, but the run is still released
    // below so that the queue can go on.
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
                    // With "1080p · MKV" and a file ending in .mp4 the label becomes "1080p ·
                    // MP4"; without two pieces or a suffix it stays as it is.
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

    m_run->finishRun();
    // Releasing the run changes the active id without touching any job, so changeJob() cannot
    // report it and the notice is sent here. The next start comes last because it needs the run to
    // be free.
    notify(m_events.stateChanged);
    updateNeedsSession();
    startNextIfNeeded();
}

void DownloadQueuePart::updateNeedsSession()
{
    // One failed job with the flag is enough, and listeners are told only when the answer flips:
    // the first such failure sends the event, a second one does not.
    const bool needed = std::any_of(jobs().cbegin(), jobs().cend(), [](const DownloadJob& job) {
        return job.status == DownloadStatus::failed && job.needsSession;
    });
    if (platform::setIfChanged(m_needsSession, needed))
        notify(m_events.needsSessionChanged);
}

// ---- Actions ----

void DownloadQueuePart::cancel(const QUuid& jobID)
{
    const qsizetype index = indexOf(jobID);
    if (index < 0)
        return;
    const DownloadStatus status = jobs().at(index).status;
    if (status == DownloadStatus::completed || status == DownloadStatus::cancelled || status == DownloadStatus::failed)
        return;
    // Marked before the run is stopped, so finish() keeps this status and late progress or retry
    // callbacks leave the job alone.
    changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::cancelled; });
    m_run->cancel(jobID);
}

void DownloadQueuePart::retry(const QUuid& jobID)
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
    // The notice is worked out again because this job may have been the last failure waiting for a
    // sign-in.
    updateNeedsSession();
    startNextIfNeeded();
}

void DownloadQueuePart::resumeAfterSignIn()
{
    // Requeues the waiting jobs before starting any: if rows 1 and 4 were waiting, with nothing
    // running or queued ahead of them, row 1 starts and row 4 stays queued.
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        const DownloadJob& job = jobs().at(i);
        if (job.status == DownloadStatus::failed && job.needsSession)
            changeJob(i, [](DownloadJob& changed) { changed.resetForRetry(); });
    }
    updateNeedsSession();
    startNextIfNeeded();
}

void DownloadQueuePart::stop()
{
    m_run->stop();
}
