/*
 * Stands in for the media engine and lets a test decide when and how each operation ends. Analyses
 * and file inspections block their worker thread on a shared lock and condition until the test
 * answers them by index, cancels them or closes the engine. Downloads and conversions do not
 * block: their callbacks are stored, and the test fires them later by index. Those two lists are
 * used without the lock, so they must be started and driven from one thread.
 */
#include "FakeMediaEngine.h"

#include "TestEnvironment.h"
#include "engine/common/CancellationError.h"

#include <chrono>

namespace vantle::test {

// ---- Link analysis ----

VideoInfo FakeMediaEngine::inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control,
                                   const StatusCallback& status)
{
    std::unique_lock lock(m_lock);
    // The call starts with the preset answer, if there is one, and then skips the wait below. A
    // preset set later does not change calls already waiting.
    auto call = std::make_shared<Call>(Call{url, control, status, m_immediateAnalysis});
    m_calls.push_back(call);
    m_changed.notify_all();
    // Waits for the test; a cancel ends the call the way the real engine does.
    while (!call->outcome) {
        // Looked at only while there is no outcome, so an answer that is already there wins over a
        // cancel. With m_endOnCancel off, a cancelled call keeps waiting for its answer.
        if (m_closed || (control && control->isCancelled() && m_endOnCancel))
            throw CancellationError();
        // A cancel is set on the control and does not notify this condition, so the wait wakes
        // every 5 ms to look for it.
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    const auto outcome = *call->outcome;
    if (const auto* info = std::get_if<VideoInfo>(&outcome))
        return *info;
    std::rethrow_exception(std::get<std::exception_ptr>(outcome));
}

QString FakeMediaEngine::sessionConfigurationID()
{
    std::lock_guard guard(m_lock);
    return m_configuration;
}

void FakeMediaEngine::setAnalysisResult(const VideoInfo& info, std::exception_ptr error)
{
    std::lock_guard guard(m_lock);
    // An error takes precedence: when one is given, info is ignored.
    if (error)
        m_immediateAnalysis = error;
    else
        m_immediateAnalysis = info;
}

void FakeMediaEngine::setConfiguration(const QString& configuration)
{
    std::lock_guard guard(m_lock);
    m_configuration = configuration;
}

void FakeMediaEngine::setEndOnCancel(bool value)
{
    std::lock_guard guard(m_lock);
    m_endOnCancel = value;
}

int FakeMediaEngine::callCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_calls.size());
}

bool FakeMediaEngine::waitForCalls(int count, int timeoutMs) const
{
    // Takes no lock here, because callCount() locks for itself at each try and inspect() needs the
    // lock to add its call.
    return waitUntil([&] { return callCount() >= count; }, timeoutMs);
}

std::shared_ptr<FakeMediaEngine::Call> FakeMediaEngine::call(int index) const
{
    std::lock_guard guard(m_lock);
    // An index that has not been reached throws, so wait for the call first. The shared pointer
    // stays valid while the list grows.
    return m_calls.at(index);
}

void FakeMediaEngine::release(int index, std::variant<VideoInfo, std::exception_ptr> outcome)
{
    std::lock_guard guard(m_lock);
    m_calls.at(index)->outcome = std::move(outcome);
    m_changed.notify_all();
}

// ---- Downloads ----

void FakeMediaEngine::startDownload(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control,
                                    QObject* receiver, YTDLPService::DownloadLaunchedCallback launched,
                                    YTDLPService::DownloadProgressCallback progress,
                                    YTDLPService::DownloadRetryingCallback retrying,
                                    YTDLPService::DownloadCompletedCallback completed)
{
    downloads.push_back(Download{job, std::move(control), receiver, std::move(launched), std::move(progress),
                                 std::move(retrying), std::move(completed)});
}

void FakeMediaEngine::launch(int index, const std::shared_ptr<platform::ProcessHandle>& process)
{
    // Without a receiver the callback is dropped; the same holds for the other download and
    // conversion events below.
    if (downloads.at(index).receiver)
        downloads.at(index).launched(process);
}

void FakeMediaEngine::progress(int index, const DownloadProgress& p)
{
    if (downloads.at(index).receiver)
        downloads.at(index).progress(p);
}

void FakeMediaEngine::retrying(int index, int attempt)
{
    if (downloads.at(index).receiver)
        downloads.at(index).retrying(attempt);
}

void FakeMediaEngine::complete(int index, const DownloadResult& result)
{
    if (downloads.at(index).receiver)
        downloads.at(index).completed(result);
}

void FakeMediaEngine::completeWithFile(int index, const QString& file, qint64 size, bool requiresConversion)
{
    DownloadedMedia media;
    media.file = file;
    media.info.fileSize = size;
    media.requiresConversion = requiresConversion;
    // Goes through complete(), so the receiver check applies here too.
    complete(index, DownloadResult::success(media));
}

// ---- File inspection ----

ConversionMediaInfo FakeMediaEngine::inspectFile(const QString& path)
{
    std::unique_lock lock(m_lock);
    auto call = std::make_shared<Inspection>();
    call->path = path;
    m_inspections.push_back(call);
    m_changed.notify_all();
    // No timed wake-up is needed, unlike in inspect(): there is no cancel control, and both
    // answer() and releaseAll() notify.
    m_changed.wait(lock, [&] { return call->answer.has_value() || m_closed; });
    // Counts each inspection that stops waiting, including those ended by a failure or by
    // releaseAll().
    ++m_answered;
    if (!call->answer)
        throw CancellationError();
    if (const auto* info = std::get_if<ConversionMediaInfo>(&*call->answer))
        return *info;
    std::rethrow_exception(std::get<std::exception_ptr>(*call->answer));
}

int FakeMediaEngine::inspectionCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_inspections.size());
}

int FakeMediaEngine::answeredCount() const
{
    std::lock_guard guard(m_lock);
    return m_answered;
}

bool FakeMediaEngine::waitForInspections(int count) const
{
    return waitUntil([&] { return inspectionCount() >= count; }, 20000);
}

QString FakeMediaEngine::inspectedPath(int index) const
{
    std::lock_guard guard(m_lock);
    return m_inspections.at(index)->path;
}

int FakeMediaEngine::inspectionIndex(const QString& path) const
{
    std::lock_guard guard(m_lock);
    // When the same path is inspected more than once, this finds the earliest inspection, answered
    // or not.
    for (size_t i = 0; i < m_inspections.size(); ++i) {
        if (m_inspections[i]->path == path)
            return static_cast<int>(i);
    }
    return -1;
}

void FakeMediaEngine::answer(int index, std::variant<ConversionMediaInfo, std::exception_ptr> value)
{
    std::lock_guard guard(m_lock);
    m_inspections.at(index)->answer = std::move(value);
    m_changed.notify_all();
}

void FakeMediaEngine::releaseAll()
{
    std::lock_guard guard(m_lock);
    // Stays set, so later inspections end at once with a cancellation, as do analyses without a
    // preset answer. Waiting analyses see this flag themselves and need no outcome filled in.
    m_closed = true;
    for (auto& call : m_inspections) {
        // Answers already given are kept, so a worker that has not yet woken still returns the
        // test's result.
        if (!call->answer)
            call->answer = std::make_exception_ptr(CancellationError());
    }
    m_changed.notify_all();
}

// ---- Conversions ----

void FakeMediaEngine::convert(const QString& source, ConversionPreset preset, const QString& destination,
                              QObject* receiver, ConversionService::LaunchedCallback launched,
                              ConversionService::ProgressCallback progress,
                              ConversionService::CompletedCallback completed)
{
    // Only stored: nothing is converted and no file is written, so a test that needs the
    // destination file has to create it itself.
    conversions.push_back(Conversion{source, preset, destination, receiver, std::move(launched), std::move(progress),
                                     std::move(completed)});
}

void FakeMediaEngine::convertLaunch(int index, const std::shared_ptr<platform::ProcessHandle>& process,
                                    const QString& method)
{
    if (conversions.at(index).receiver)
        conversions.at(index).launched(process, method);
}

void FakeMediaEngine::convertProgress(int index, std::optional<double> fraction, std::optional<qint64> bytes)
{
    if (conversions.at(index).receiver)
        conversions.at(index).progress(fraction, bytes);
}

void FakeMediaEngine::convertComplete(int index, const ConversionResult& result)
{
    if (conversions.at(index).receiver)
        conversions.at(index).completed(result);
}

} // namespace vantle::test
