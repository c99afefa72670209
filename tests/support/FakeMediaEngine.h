#pragma once

// The one stand-in for the media engine in the model, page and card tests. Nothing reaches a real tool:
// every call waits for, or answers with, what the test tells it.
//
// Link analyses either wait until the test releases them, one by one and in any order (the default), or
// answer at once with a set result (setAnalysisResult). Downloads and conversions are recorded on the
// main thread; the test plays the runner's reports. File inspections block on their worker until the
// test answers them.

#include "engine/common/AnalysisControl.h"
#include "engine/ytdlp/VideoInfo.h"
#include "model/MediaEngine.h"
#include "platform/ProcessHandle.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace vantle::test {

class FakeMediaEngine final : public MediaEngine {
public:
    // An engine whose analyses answer at once with info.
    static std::shared_ptr<FakeMediaEngine> answeringAnalyses(const VideoInfo& info = VideoInfo())
    {
        auto engine = std::make_shared<FakeMediaEngine>();
        engine->setAnalysisResult(info);
        return engine;
    }

    // ---- Link analysis ----
    struct Call {
        QUrl url;
        std::shared_ptr<AnalysisControl> control;
        StatusCallback status;
        // What to do when released: a result, or an exception to throw.
        std::optional<std::variant<VideoInfo, std::exception_ptr>> outcome;
    };

    VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                      const StatusCallback& status) override;
    QString sessionConfigurationID() override;

    // From now on every analysis answers at once: with info, or by throwing error when it is set.
    void setAnalysisResult(const VideoInfo& info, std::exception_ptr error = nullptr);
    template <typename Error> void setAnalysisError(const Error& error)
    {
        setAnalysisResult(VideoInfo(), std::make_exception_ptr(error));
    }
    void setConfiguration(const QString& configuration);
    // Whether a waiting call that is cancelled ends on its own (like the real engine) or waits for the test.
    void setEndOnCancel(bool value);

    // Analyses asked for so far (also those answered at once).
    int callCount() const;
    int analysisCount() const { return callCount(); }
    // Waits (running the main loop) until the engine has received count analyses.
    bool waitForCalls(int count, int timeoutMs = 20000) const;
    std::shared_ptr<Call> call(int index) const;
    // Runs the call's status callback on the test thread (as if from the engine's thread).
    void sendStatus(int index, const QString& text) { call(index)->status(text); }
    void succeed(int index, const VideoInfo& info) { release(index, info); }
    template <typename Error> void fail(int index, const Error& error)
    {
        release(index, std::make_exception_ptr(error));
    }

    // ---- Downloads ----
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
                       YTDLPService::DownloadCompletedCallback completed) override;
    // The reports, as the runner delivers them on the main thread (dropped once the receiver is gone).
    void launch(int index, const std::shared_ptr<platform::ProcessHandle>& process);
    void progress(int index, const DownloadProgress& p);
    void retrying(int index, int attempt);
    void complete(int index, const DownloadResult& result);
    void completeWithFile(int index, const QString& file, qint64 size = 1000, bool requiresConversion = false);
    template <typename Error> void completeWithError(int index, const Error& error)
    {
        complete(index, DownloadResult::failure(std::make_exception_ptr(error)));
    }

    std::vector<Download> downloads;

    // ---- File inspection ----
    ConversionMediaInfo inspectFile(const QString& path) override;
    int inspectionCount() const;
    // Inspections that have returned to the model's worker.
    int answeredCount() const;
    bool waitForInspections(int count) const;
    QString inspectedPath(int index) const;
    void answerInspection(int index, const ConversionMediaInfo& info) { answer(index, info); }
    // The inspections run on parallel workers: find a file's call by its path (-1 when none).
    int inspectionIndex(const QString& path) const;
    template <typename Error> void failInspection(int index, const Error& error)
    {
        answer(index, std::make_exception_ptr(error));
    }
    // Lets every call still waiting, or still to come, end (call before the engine goes away).
    void releaseAll();

    // ---- Conversions ----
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
                 ConversionService::CompletedCallback completed) override;
    void convertLaunch(int index, const std::shared_ptr<platform::ProcessHandle>& process, const QString& method);
    void convertProgress(int index, std::optional<double> fraction, std::optional<qint64> bytes);
    void convertComplete(int index, const ConversionResult& result);

    std::vector<Conversion> conversions;

private:
    struct Inspection {
        QString path;
        std::optional<std::variant<ConversionMediaInfo, std::exception_ptr>> answer;
    };
    void release(int index, std::variant<VideoInfo, std::exception_ptr> outcome);
    void answer(int index, std::variant<ConversionMediaInfo, std::exception_ptr> value);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Call>> m_calls;
    std::optional<std::variant<VideoInfo, std::exception_ptr>> m_immediateAnalysis;
    QString m_configuration = QStringLiteral("\n\n");
    bool m_endOnCancel = true;
    std::vector<std::shared_ptr<Inspection>> m_inspections;
    bool m_closed = false;
    int m_answered = 0;
};

} // namespace vantle::test
