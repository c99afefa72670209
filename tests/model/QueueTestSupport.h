#pragma once

// Fakes for the download queue, sign-in recovery and converter tests: an engine whose downloads and
// conversions report exactly what the test tells them to, when it tells them to (each call is a latch
// the test opens), and a desktop whose panels return what the test chose.

#include "ModelTestSupport.h"
#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "model/AppModel.h"
#include "platform/DesktopServices.h"
#include "platform/ProcessHandle.h"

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

using FakeMediaEngine = vantle::test::FakeMediaEngine;

// Panels that answer with what the test set, and a log of what was revealed.
class FakeDesktopServices final : public platform::DesktopServices {
public:
    std::optional<QString> chooseFolder(const QString& startFolder, const QString& message,
                                        const QString& prompt) override
    {
        folderPanelStarts.append(startFolder);
        folderPanelMessages.append(message);
        folderPanelPrompts.append(prompt);
        return nextFolder;
    }
    std::optional<QString> chooseFile(const QString& message, const QString& prompt) override
    {
        filePanelMessages.append(message);
        filePanelPrompts.append(prompt);
        return nextFile;
    }
    void reveal(const QString& path) override { revealed.append(path); }
    bool openUrl(const QUrl&) override { return true; }

    std::optional<QString> nextFolder;
    std::optional<QString> nextFile;
    QStringList folderPanelStarts;
    QStringList folderPanelMessages;
    QStringList folderPanelPrompts;
    QStringList filePanelMessages;
    QStringList filePanelPrompts;
    QStringList revealed;
};

// A model on the fake engine and the fake desktop, with a settings file of its own.
class QueueFixture : public modeltest::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        platform::DesktopServices::setShared(desktop);
        model = std::make_unique<AppModel>(AppModel::Dependencies{engine, clock});
    }
    void TearDown() override
    {
        engine->releaseAll();
        SettingsFixture::TearDown();
        model.reset();
        platform::DesktopServices::setShared(nullptr);
    }

    DownloadStatus statusOf(const QUuid& id) const { return model->queue()->job(id)->status; }
    QUuid jobAt(int index) const { return model->queue()->jobs().at(index).id; }

    std::shared_ptr<FakeMediaEngine> engine = FakeMediaEngine::answeringAnalyses();
    std::shared_ptr<modeltest::ManualClock> clock = std::make_shared<modeltest::ManualClock>();
    std::shared_ptr<FakeDesktopServices> desktop = std::make_shared<FakeDesktopServices>();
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
