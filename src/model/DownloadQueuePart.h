#pragma once

#include "engine/DownloadJob.h"
#include "model/Clock.h"
#include "model/DownloadJobListModel.h"
#include "model/MediaEngine.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class DownloadRunPart;

// The download-queue part of the application model: the job list (it owns the DownloadJobListModel the
// views bind to) and its order, running the queued jobs one at a time in list order through its running
// download (DownloadRunPart), folding progress and results into the job, cancel, retry and the notice
// that some failed job waits for a sign-in. It owns that state alone; the façade (AppModel) builds the
// jobs, publishes the list and hears back through the events, on the main thread.
//
// Actions name their job by id and do nothing for an id the queue does not know.
class DownloadQueuePart : public QObject {
public:
    struct Events {
        // A run is about to start (the façade makes sure quitting stops it).
        std::function<void()> startingRun;
        // The list changed (a job added, or one changed in place).
        std::function<void()> jobsChanged;
        // One job changed in place (after jobsChanged).
        std::function<void(const QUuid& jobID)> jobChanged;
        // Something the queue's computed values read changed: a job's status or sign-in need, or which
        // job runs.
        std::function<void()> stateChanged;
        // needsSession() changed.
        std::function<void()> needsSessionChanged;
    };

    DownloadQueuePart(std::shared_ptr<MediaEngine> engine, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
    void setEvents(Events events) { m_events = std::move(events); }

    DownloadJobListModel* listModel() const { return m_list; }
    const QList<DownloadJob>& jobs() const { return m_list->jobs(); }
    std::optional<DownloadJob> job(const QUuid& jobID) const;
    // The job whose download runs now.
    const std::optional<QUuid>& activeJobID() const;
    // Some failed job waits for a sign-in (as last noticed: after a run ends, a retry or a resume).
    bool needsSession() const { return m_needsSession; }

    // Appends a queued job and starts it when nothing runs.
    void enqueue(const DownloadJob& job);
    // Changes a job in place (the converter updates the job its file came from); nothing for an unknown
    // id or when the job stays the same.
    void update(const QUuid& jobID, const std::function<void(DownloadJob&)>& change);
    // Cancels a queued or running job (nothing for a finished one).
    void cancel(const QUuid& jobID);
    // Requeues a failed or cancelled job in its place (not while its run has not yet ended).
    void retry(const QUuid& jobID);
    // Requeues every failed job that waits for a sign-in.
    void resumeAfterSignIn();
    // Quit: stops the run this part started.
    void stop();

private:
    qsizetype indexOf(const QUuid& id) const;
    // Changes the job at index in place and publishes the change (its row of the list model only).
    void changeJob(qsizetype index, const std::function<void(DownloadJob&)>& change);
    void startNextIfNeeded();
    void apply(const DownloadProgress& progress, const QUuid& jobID);
    void finish(const QUuid& jobID, const DownloadResult& result);
    void updateNeedsSession();
    void notify(const std::function<void()>& event) const
    {
        if (event)
            event();
    }

    std::shared_ptr<Clock> m_clock;
    DownloadJobListModel* m_list;
    DownloadRunPart* m_run;
    Events m_events;
    bool m_needsSession = false;
};
