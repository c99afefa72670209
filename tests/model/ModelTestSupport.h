#pragma once

#include "FakeMediaEngine.h"
#include "engine/common/AnalysisControl.h"
#include "engine/common/CancellationError.h"
#include "engine/ytdlp/VideoInfo.h"
#include "model/Clock.h"
#include "model/MediaEngine.h"
#include "platform/MainThread.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace modeltest {

// Pumps the main event loop until pred holds or the (generous) timeout passes.
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

// Lets everything already posted to the main thread run.
inline void drainMainThread()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A clock the test moves by hand.
class ManualClock final : public Clock {
public:
    QDateTime now() const override
    {
        std::lock_guard guard(m_lock);
        return m_now;
    }
    void advance(qint64 ms)
    {
        std::lock_guard guard(m_lock);
        m_now = m_now.addMSecs(ms);
    }

private:
    mutable std::mutex m_lock;
    QDateTime m_now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
};

// The shared stand-in for the engine (tests/support); its analyses wait until the test releases them.
using FakeEngine = vantle::test::FakeMediaEngine;

// Every test gets its own settings file.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::SettingsStore::useFile(m_dir.filePath(QStringLiteral("settings.dat")));
        platform::SettingsStore::shared().clear();
    }
    void TearDown() override
    {
        // Background analyses still running end before the next test reuses the pool.
        platform::WorkerPool::waitForDone(30000);
        drainMainThread();
    }
    platform::SettingsStore& settings() { return platform::SettingsStore::shared(); }

    QTemporaryDir m_dir;
};

// Builders for analysed videos.
inline VideoFormat format(const QString& id, int height, std::optional<qint64> exactBytes = std::nullopt,
                          bool hasAudio = true, std::optional<QString> audioFormatID = std::nullopt,
                          std::optional<qint64> exactAudioBytes = std::nullopt, bool directMP4 = true)
{
    VideoFormat f;
    f.id = id;
    f.height = height;
    f.sourceExtension = QStringLiteral("mp4");
    f.exactBytes = exactBytes;
    f.hasAudio = hasAudio;
    f.audioFormatID = audioFormatID;
    f.exactAudioBytes = exactAudioBytes;
    f.directMP4 = directMP4;
    f.videoCodec = QStringLiteral("avc1.640028");
    return f;
}

inline SubtitleTrack track(const QString& code, bool automatic, const QString& name = QString())
{
    return SubtitleTrack{code, name.isEmpty() ? code : name, automatic};
}

inline VideoInfo video(const QString& title, QList<VideoFormat> recipeFormats = {}, QList<SubtitleTrack> tracks = {})
{
    VideoInfo info;
    info.title = title;
    info.site = QStringLiteral("Website");
    info.recipeFormats = recipeFormats;
    info.formats = recipeFormats;
    info.subtitleTracks = tracks;
    return info;
}

} // namespace modeltest

#include "model/AppModel.h"

namespace modeltest {

// Analyses link through the fake engine and lets the analysis end with info. Returns false on timeout.
inline bool showVideo(AppModel& model, FakeEngine& engine, const VideoInfo& info,
                      const QString& link = QStringLiteral("https://media.example/watch?v=1"))
{
    model.analysis()->setLinkText(link);
    const int index = engine.callCount();
    model.analysis()->analyze(true);
    if (!engine.waitForCalls(index + 1))
        return false;
    engine.succeed(index, info);
    return waitUntil([&] { return !model.analysis()->isAnalyzing() && model.analysis()->video().has_value(); });
}

} // namespace modeltest
