#pragma once

#include "engine/ffmpeg/ConversionPreset.h"
#include "engine/ytdlp/DownloadJob.h"
#include "engine/ytdlp/SubtitleTrack.h"
#include "engine/ytdlp/VideoInfo.h"
#include "model/Clock.h"
#include "model/DownloadJobListModel.h"
#include "model/MediaEngine.h"
#include "model/Recipes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class DownloadRunPart;

// The download queue: the job list (it owns the DownloadJobListModel the views bind to) and its order,
// running the queued jobs one at a time in list order through its running download (DownloadRunPart),
// folding progress and results into the job, cancel, retry, reveal and the notice that some failed job
// waits for a sign-in. A child of the application model, which builds the download page's jobs and hands
// this model out (AppModel::queue()).
//
// Lives on the main thread. Every published field has a getter and a change signal emitted only when its
// value changes; jobsChanged() follows every change of the list and jobChanged(id) every change of one job
// in place (after jobsChanged). The computed values have one change signal, emitted only when one of them
// changed:
//   queueStateChanged()   isDownloadActive, waitsForSignIn
//
// Actions name their job by id and do nothing for an id the queue does not know.
class DownloadQueueModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<DownloadJob> jobs READ jobs NOTIFY jobsChanged)
    Q_PROPERTY(bool needsSession READ needsSession NOTIFY needsSessionChanged)
    Q_PROPERTY(bool isDownloadActive READ isDownloadActive NOTIFY queueStateChanged)
    Q_PROPERTY(bool waitsForSignIn READ waitsForSignIn NOTIFY queueStateChanged)

public:
    DownloadQueueModel(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent = nullptr);

    // A new queued job for one choice, by the same rules from the download page and from the clipboard card.
    static DownloadJob makeJob(const VideoInfo& info, const QUrl& url, const std::optional<VideoFormat>& format,
                               bool audio, const RecipeOptions& options, const QUrl& destination,
                               const std::optional<SubtitleTrack>& subtitle, const std::optional<QString>& recipeName);

    // The queue as a list model, row by row (see DownloadJobListModel).
    DownloadJobListModel* listModel() const { return m_list; }
    const QList<DownloadJob>& jobs() const { return m_list->jobs(); }
    // The current state of a job; absent for an unknown id.
    std::optional<DownloadJob> job(const QUuid& jobID) const;
    // The job whose download runs now.
    const std::optional<QUuid>& activeJobID() const;
    // A download is running.
    bool isDownloadActive() const { return activeJobID().has_value(); }
    // Some failed job waits for a sign-in (as last noticed: after a run ends, a retry or a resume).
    bool needsSession() const { return m_needsSession; }
    // needsSession, or some failed job waits for a sign-in now.
    bool waitsForSignIn() const;

    // Appends a queued job and starts it when nothing runs.
    void enqueue(const DownloadJob& job);
    // Queues the clipboard card's choice; the new job's id, or nothing when refused (not a YouTube link,
    // audio with a size cap, unknown format id or one the options exclude).
    std::optional<QUuid> enqueueQuickDownload(const VideoInfo& info, const QUrl& url,
                                              const std::optional<QString>& formatID, bool audioOnly,
                                              const RecipeOptions& options, const QUrl& destination,
                                              const std::optional<QString>& recipeName);
    // Changes a job in place (the converter updates the job its file came from); nothing for an unknown
    // id or when the job stays the same.
    void update(const QUuid& jobID, const std::function<void(DownloadJob&)>& change);
    // The converter made a new file of a job's file: the job now shows that file ("Converted · <preset>").
    void showConvertedFile(const QUuid& jobID, const QString& output, ConversionPreset preset);
    // Cancels a queued or running job (nothing for a finished one).
    Q_INVOKABLE void cancel(const QUuid& jobID);
    // Requeues a failed or cancelled job in its place (not while its run has not yet ended).
    Q_INVOKABLE void retry(const QUuid& jobID);
    // Shows the job's file in the file manager (nothing without a file).
    void reveal(const DownloadJob& job);
    // The same for the current state of the job with this id.
    Q_INVOKABLE void revealJob(const QUuid& jobID);
    // Requeues every failed job that waits for a sign-in.
    Q_INVOKABLE void resumeAfterSignIn();
    // Quit: stops the run this model started.
    void stop();

Q_SIGNALS:
    void jobsChanged();
    void jobChanged(const QUuid& jobID);
    void needsSessionChanged();
    void queueStateChanged();
    // A run is about to start (the application model makes sure quitting stops it).
    void runStarting();

private:
    qsizetype indexOf(const QUuid& id) const;
    // Changes the job at index in place and publishes the change (its row of the list model only).
    void changeJob(qsizetype index, const std::function<void(DownloadJob&)>& change);
    void startNextIfNeeded();
    void apply(const DownloadProgress& progress, const QUuid& jobID);
    void finish(const QUuid& jobID, const DownloadResult& result);
    void updateNeedsSession();
    // Recomputes the computed values and emits queueStateChanged() when one of them changed; called once at
    // the end of each action, so a run that ends and the next that starts publish no passing idle state.
    void updateQueueState();

    std::shared_ptr<Clock> m_clock;
    DownloadJobListModel* m_list;
    DownloadRunPart* m_run;
    bool m_needsSession = false;
    // The computed values as last published.
    bool m_isDownloadActive = false;
    bool m_waitsForSignIn = false;
};
