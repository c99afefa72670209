#pragma once

#include "platform/DesktopServices.h"
#include "platform/ProcessHandle.h"
#include "tools/VideoToolsModel.h"

#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Stand-ins for the tools model's tests: file panels that answer what the test set, and a runner that
// records the request and lets the test play the service's callbacks.
namespace toolsmodeltest {

class FakePanels : public platform::DesktopServices {
public:
    std::optional<QString> chooseFolder(const QString& startFolder, const QString&, const QString&) override
    {
        asked << QStringLiteral("folder:") + startFolder;
        return folder;
    }
    std::optional<QString> chooseFile(const QString&, const QString&) override { return std::nullopt; }
    std::optional<QStringList> chooseFiles(const QString& prompt, bool allowsMultiple) override
    {
        asked << prompt + (allowsMultiple ? QStringLiteral(" (several)") : QStringLiteral(" (one)"));
        return files;
    }
    void reveal(const QString&) override {}
    bool openUrl(const QUrl&) override { return false; }

    std::optional<QStringList> files; // the next file panels' answer; none: cancelled
    std::optional<QString> folder;    // the next folder panel's answer; none: cancelled
    QStringList asked;                // "prompt (one|several)" and "folder:<start>" per panel shown
};

struct FakeRunner {
    VideoToolsModel::ToolRunner runner()
    {
        return [this](const VideoToolRequest& request, QObject*, VideoToolsService::LaunchedCallback l,
                      VideoToolsService::ProgressCallback p, VideoToolsService::CompletedCallback c) {
            requests << request;
            launched = std::move(l);
            progress = std::move(p);
            completed = std::move(c);
        };
    }

    QList<VideoToolRequest> requests;
    VideoToolsService::LaunchedCallback launched;
    VideoToolsService::ProgressCallback progress;
    VideoToolsService::CompletedCallback completed;
};

// A real child that would run for a minute unless stopped ("sleep 60").
inline std::shared_ptr<platform::ProcessHandle> sleeper()
{
    platform::ProcessOptions options;
    options.program = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    options.arguments = {QStringLiteral("60")};
    auto process = platform::ProcessHandle::create(options);
    process->start();
    return process;
}

// The probe of a 10 s 1280 × 720 H.264/AAC MP4 of fileSize bytes (duration may be changed or left out).
inline ConversionMediaInfo probeOf(qint64 fileSize, std::optional<double> duration = 10.0)
{
    ConversionMediaInfo info;
    info.containerFormats = {QStringLiteral("mov"), QStringLiteral("mp4")};
    info.videoCodec = QStringLiteral("h264");
    info.pixelFormat = QStringLiteral("yuv420p");
    info.audioCodec = QStringLiteral("aac");
    info.duration = duration;
    info.width = 1280;
    info.height = 720;
    info.bitRate = 4000000;
    info.audioBitRate = 128000;
    info.fileSize = fileSize;
    return info;
}

} // namespace toolsmodeltest
