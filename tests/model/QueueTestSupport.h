#pragma once

// Fakes for the download queue, sign-in recovery and converter tests: an engine whose downloads and
// conversions report exactly what the test tells them to, when it tells them to (each call is a latch
// the test opens), and a workspace whose panels return what the test chose.

#include "ModelTestSupport.h"
#include "engine/CancellationError.h"
#include "engine/DownloadError.h"
#include "model/AppModel.h"
#include "platform/ProcessHandle.h"
#include "platform/Workspace.h"

#include <QPointer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <variant>

namespace queuetest {

using modeltest::waitUntil;

// A real child process (sleep) to hand over as a tool's process, so that terminating it can be seen.
inline std::shared_ptr<platform::ProcessHandle> sleepingProcess()
{
    platform::ProcessOptions options;
    options.program = QStringLiteral("/bin/sleep");
    options.arguments = {QStringLiteral("30")};
    auto process = platform::ProcessHandle::create(options);
    process->start();
    return process;
}

// The process was asked to stop and has ended.
inline bool wasStopped(const std::shared_ptr<platform::ProcessHandle>& process)
{
    return process->terminationRequested() && process->waitForExit(10000).has_value();
}

class FakeMediaEngine final : public MediaEngine {
public:
    // ---- Analysis: answers at once with the set result ----
    VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>&, const StatusCallback&) override
    {
        std::lock_guard guard(m_lock);
        m_analysedURLs.push_back(url);
        if (m_analysisError)
            std::rethrow_exception(m_analysisError);
        return m_analysisResult;
    }
    QString sessionConfigurationID() override { return QStringLiteral("none\n\n"); }

    void setAnalysisResult(const VideoInfo& info, std::exception_ptr error = nullptr)
    {
        std::lock_guard guard(m_lock);
        m_analysisResult = info;
        m_analysisError = error;
    }
    int analysisCount() const
    {
        std::lock_guard guard(m_lock);
        return static_cast<int>(m_analysedURLs.size());
    }

    // ---- Downloads: recorded on the main thread; the test plays the runner's reports ----
    struct Download {
        DownloadJob job;
        std::shared_ptr<DownloadTaskControl> control;
        QPointer<QObject> receiver;
        YTDLPService::DownloadLaunchedCallback launched;
        YTDLPService::DownloadProgressCallback progress;
        YTDLPService::DownloadRetryingCallback retrying;
        YTDLPService::DownloadCompletedCallback completed;
    };
    void startDownload(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control, QObject* receiver,
                       YTDLPService::DownloadLaunchedCallback launched, YTDLPService::DownloadProgressCallback progress,
                       YTDLPService::DownloadRetryingCallback retrying,
                       YTDLPService::DownloadCompletedCallback completed) override
    {
        downloads.push_back(Download{job, std::move(control), receiver, std::move(launched), std::move(progress),
                                     std::move(retrying), std::move(completed)});
    }
    // The reports, as the runner delivers them on the main thread (dropped once the receiver is gone).
    void launch(int index, const std::shared_ptr<platform::ProcessHandle>& process)
    {
        if (downloads.at(index).receiver)
            downloads.at(index).launched(process);
    }
    void progress(int index, const DownloadProgress& p)
    {
        if (downloads.at(index).receiver)
            downloads.at(index).progress(p);
    }
    void retrying(int index, int attempt)
    {
        if (downloads.at(index).receiver)
            downloads.at(index).retrying(attempt);
    }
    void complete(int index, const DownloadResult& result)
    {
        if (downloads.at(index).receiver)
            downloads.at(index).completed(result);
    }
    void completeWithFile(int index, const QString& file, qint64 size = 1000, bool requiresConversion = false)
    {
        DownloadedMedia media;
        media.file = file;
        media.info.fileSize = size;
        media.requiresConversion = requiresConversion;
        complete(index, DownloadResult::success(media));
    }
    template <typename Error> void completeWithError(int index, const Error& error)
    {
        complete(index, DownloadResult::failure(std::make_exception_ptr(error)));
    }

    std::vector<Download> downloads;

    // ---- File inspection: blocks on its worker until the test answers ----
    ConversionMediaInfo inspectFile(const QString& path) override
    {
        std::unique_lock lock(m_lock);
        auto call = std::make_shared<Inspection>();
        call->path = path;
        m_inspections.push_back(call);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return call->answer.has_value() || m_closed; });
        ++m_answered;
        if (!call->answer)
            throw CancellationError();
        if (auto* info = std::get_if<ConversionMediaInfo>(&*call->answer))
            return *info;
        std::rethrow_exception(std::get<std::exception_ptr>(*call->answer));
    }
    int inspectionCount() const
    {
        std::lock_guard guard(m_lock);
        return static_cast<int>(m_inspections.size());
    }
    // Inspections that have returned to the model's worker.
    int answeredCount() const
    {
        std::lock_guard guard(m_lock);
        return m_answered;
    }
    bool waitForInspections(int count)
    {
        return waitUntil([&] { return inspectionCount() >= count; });
    }
    QString inspectedPath(int index) const
    {
        std::lock_guard guard(m_lock);
        return m_inspections.at(index)->path;
    }
    void answerInspection(int index, const ConversionMediaInfo& info) { answer(index, info); }
    // The inspections run on parallel workers: find a file's call by its path.
    int inspectionIndex(const QString& path) const
    {
        std::lock_guard guard(m_lock);
        for (size_t i = 0; i < m_inspections.size(); ++i) {
            if (m_inspections[i]->path == path)
                return static_cast<int>(i);
        }
        return -1;
    }
    template <typename Error> void failInspection(int index, const Error& error)
    {
        answer(index, std::make_exception_ptr(error));
    }
    // Lets every inspection still waiting, or still to come, end (call before the engine goes away).
    void releaseAll()
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
        for (auto& call : m_inspections) {
            if (!call->answer)
                call->answer = std::make_exception_ptr(CancellationError());
        }
        m_changed.notify_all();
    }

    // ---- Conversions: recorded on the main thread; the test plays the converter's reports ----
    struct Conversion {
        QString source;
        ConversionPreset preset;
        QString destination;
        QPointer<QObject> receiver;
        ConversionService::LaunchedCallback launched;
        ConversionService::ProgressCallback progress;
        ConversionService::CompletedCallback completed;
    };
    void convert(const QString& source, ConversionPreset preset, const QString& destination, QObject* receiver,
                 ConversionService::LaunchedCallback launched, ConversionService::ProgressCallback progress,
                 ConversionService::CompletedCallback completed) override
    {
        conversions.push_back(Conversion{source, preset, destination, receiver, std::move(launched),
                                         std::move(progress), std::move(completed)});
    }
    void convertLaunch(int index, const std::shared_ptr<platform::ProcessHandle>& process, const QString& method)
    {
        if (conversions.at(index).receiver)
            conversions.at(index).launched(process, method);
    }
    void convertProgress(int index, std::optional<double> fraction, std::optional<qint64> bytes)
    {
        if (conversions.at(index).receiver)
            conversions.at(index).progress(fraction, bytes);
    }
    void convertComplete(int index, const ConversionResult& result)
    {
        if (conversions.at(index).receiver)
            conversions.at(index).completed(result);
    }

    std::vector<Conversion> conversions;

private:
    struct Inspection {
        QString path;
        std::optional<std::variant<ConversionMediaInfo, std::exception_ptr>> answer;
    };
    void answer(int index, std::variant<ConversionMediaInfo, std::exception_ptr> value)
    {
        std::lock_guard guard(m_lock);
        m_inspections.at(index)->answer = std::move(value);
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<QUrl> m_analysedURLs;
    VideoInfo m_analysisResult;
    std::exception_ptr m_analysisError;
    std::vector<std::shared_ptr<Inspection>> m_inspections;
    bool m_closed = false;
    int m_answered = 0;
};

// Panels that answer with what the test set, and a log of what was revealed.
class FakeWorkspace final : public platform::Workspace {
public:
    std::optional<QString> chooseFolder(const QString& startFolder) override
    {
        folderPanelStarts.append(startFolder);
        return nextFolder;
    }
    std::optional<QString> chooseFile(const QString& message) override
    {
        filePanelMessages.append(message);
        return nextFile;
    }
    void reveal(const QString& path) override { revealed.append(path); }
    bool openUrl(const QUrl&) override { return true; }

    std::optional<QString> nextFolder;
    std::optional<QString> nextFile;
    QStringList folderPanelStarts;
    QStringList filePanelMessages;
    QStringList revealed;
};

// A model on the fake engine and the fake workspace, with a settings file of its own.
class QueueFixture : public modeltest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        platform::Workspace::setShared(workspace);
        model = std::make_unique<AppModel>(AppModel::Dependencies{engine, clock});
    }
    void TearDown() override
    {
        engine->releaseAll();
        SettingsFixture::TearDown();
        model.reset();
        platform::Workspace::setShared(nullptr);
    }

    DownloadStatus statusOf(const QUuid& id) const { return model->job(id)->status; }
    QUuid jobAt(int index) const { return model->jobs().at(index).id; }

    std::shared_ptr<FakeMediaEngine> engine = std::make_shared<FakeMediaEngine>();
    std::shared_ptr<modeltest::ManualClock> clock = std::make_shared<modeltest::ManualClock>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::unique_ptr<AppModel> model;
};

// A YouTube video with a paired 1080p format, a 720p format with its own audio and caption tracks.
inline VideoInfo youtubeVideo()
{
    VideoFormat paired =
        modeltest::format(QStringLiteral("137"), 1080, 50'000'000, false, QStringLiteral("140"), 5'000'000);
    paired.sourceExtension = QStringLiteral("mp4");
    paired.estimatedAudioBytes = 5'100'000;
    VideoFormat muxed = modeltest::format(QStringLiteral("22"), 720, 20'000'000, true);
    muxed.exactAudioBytes = 1'000'000; // ignored: the format carries its own audio
    VideoInfo info = modeltest::video(QStringLiteral("A video"), {paired, muxed},
                                      {modeltest::track(QStringLiteral("en-US"), true),
                                       modeltest::track(QStringLiteral("en"), false),
                                       modeltest::track(QStringLiteral("de"), false)});
    info.thumbnailURL = QUrl(QStringLiteral("https://i.ytimg.com/vi/abcdefghijk/hq.jpg"));
    return info;
}

inline QUrl youtubeLink(const QString& id = QStringLiteral("abcdefghijk"))
{
    return QUrl(QStringLiteral("https://www.youtube.com/watch?v=") + id);
}

} // namespace queuetest
