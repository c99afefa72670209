#pragma once

#include "engine/ytdlp/DownloadJob.h"
#include "engine/ytdlp/DownloadRunner.h"
#include "engine/ytdlp/DownloadTaskControl.h"
#include "model/MediaEngine.h"
#include "platform/ProcessHandle.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The running-download part of the application model: the one download of the queue that runs now, its
// task control and its yt-dlp process. It owns them alone; the façade (AppModel) keeps the job list and
// hears back through the handlers, on the main thread, only for the run still current.
class DownloadRunPart : public QObject {
public:
    struct Handlers {
        // A process was launched for the run; returning false stops it (the job went away meanwhile).
        std::function<bool()> keepProcess;
        // A progress line of this run: the queue folds it into its job (DownloadJob::recordDownload).
        std::function<void(const DownloadProgress& progress)> progress;
        std::function<void(int attempt)> retrying;
        // The run ended; the part still counts it as running until finishRun().
        std::function<void(const DownloadResult& result)> completed;
    };

    explicit DownloadRunPart(std::shared_ptr<MediaEngine> engine, QObject* parent = nullptr);

    // The job whose download runs now.
    const std::optional<QUuid>& activeJobID() const { return m_jobID; }
    // Starts downloading job (nothing runs at this moment).
    void start(const DownloadJob& job, Handlers handlers);
    // Stops the run when it is job's (also before its process exists: it is stopped when it reports).
    void cancel(const QUuid& jobID);
    // The façade has taken the run's end into account: nothing runs any more.
    void finishRun();
    // Quit: stops the run this part started.
    void stop();

private:
    void launched(const QUuid& token, const std::shared_ptr<platform::ProcessHandle>& process);

    std::shared_ptr<MediaEngine> m_engine;
    QUuid m_token;
    std::optional<QUuid> m_jobID;
    Handlers m_handlers;
    bool m_cancelled = false;
    std::shared_ptr<DownloadTaskControl> m_control;
    std::shared_ptr<platform::ProcessHandle> m_process;
};
