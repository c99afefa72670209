/*
 * Lets a test decide when and how each engine call ends. Both engine methods go through enter(),
 * which records a Call and blocks on it; a release method fills that record from another thread
 * and wakes the waiter. One mutex covers the list and the release. Calls are addressed by the
 * order in which they entered, so a test waits for callCount() to grow before it releases one.
 */
#pragma once

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "transcript/TranscriptEngine.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// An engine whose calls block until the test releases them with a result or an error. A cancelled token
// ends the waiting call with CancellationError, as the real engine does, unless ignoreCancel is set (then
// the call only ends when released: a result that arrives late).
class FakeTranscriptEngine : public TranscriptEngine {
public:
    struct Call {
        QUrl url;
        std::optional<SubtitleTrack> track; // set for caption runs
        std::shared_ptr<AnalysisControl> control;
        bool released = false;
        VideoInfo info;
        QString text;
        std::optional<DownloadError> error;
    };

    bool ignoreCancel = false;

    VideoInfo inspect(const QUrl& url, const std::shared_ptr<AnalysisControl>& control) override
    {
        const std::shared_ptr<Call> call = enter(url, std::nullopt, control);
        return call->info;
    }
    QString transcript(const QUrl& url, const SubtitleTrack& track,
                       const std::shared_ptr<AnalysisControl>& control) override
    {
        return enter(url, track, control)->text;
    }

    std::size_t callCount()
    {
        std::lock_guard lock(m_lock);
        return m_calls.size();
    }
    std::shared_ptr<Call> call(std::size_t index)
    {
        std::lock_guard lock(m_lock);
        return index < m_calls.size() ? m_calls[index] : nullptr;
    }
    void releaseInfo(std::size_t index, const VideoInfo& info)
    {
        release(index, [&](Call& c) { c.info = info; });
    }
    void releaseText(std::size_t index, const QString& text)
    {
        release(index, [&](Call& c) { c.text = text; });
    }
    void releaseError(std::size_t index, const DownloadError& error)
    {
        release(index, [&](Call& c) { c.error = error; });
    }

private:
    template <typename Fill> void release(std::size_t index, Fill fill)
    {
        std::lock_guard lock(m_lock);
        // at() throws for an index that has not entered yet, so releasing too early fails loudly.
        Call& c = *m_calls.at(index);
        fill(c);
        c.released = true;
        m_changed.notify_all();
    }

    std::shared_ptr<Call> enter(const QUrl& url, std::optional<SubtitleTrack> track,
                                const std::shared_ptr<AnalysisControl>& control)
    {
        // The record is filled before it joins the list, so whoever finds it by index already sees
        // its link, track and control.
        auto call = std::make_shared<Call>();
        call->url = url;
        call->track = std::move(track);
        call->control = control;
        std::unique_lock lock(m_lock);
        m_calls.push_back(call);
        while (!call->released) {
            // Looked at only while the call is unreleased: once a release is seen, its result or
            // error counts even if the token was cancelled too.
            if (!ignoreCancel && control->isCancelled())
                throw CancellationError();
            // Cancelling the token does not notify this condition variable, so the wait is cut
            // into short steps and the token is looked at again after each.
            m_changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        if (call->error)
            throw *call->error;
        return call;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::shared_ptr<Call>> m_calls;
};
