#include "engine/ffmpeg/ConversionService.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionCommand.h"
#include "engine/ffmpeg/ConversionProgressParser.h"
#include "platform/Files.h"
#include "platform/MainThread.h"
#include "platform/MainThreadReporter.h"
#include "platform/ProcessHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace ConversionService {

namespace {

// The callbacks of one conversion, posted to the main thread in order while the receiver lives. Created
// on the caller's thread (the main thread), where the receiver is still alive.
class Reporter {
public:
    Reporter(QObject* receiver, LaunchedCallback launched, ProgressCallback progress)
        : m_mainThread(receiver), m_launched(std::move(launched)), m_progress(std::move(progress))
    {
    }

    void post(std::function<void()> fn) const { m_mainThread.post(std::move(fn)); }

    void launched(const std::shared_ptr<platform::ProcessHandle>& process, const QString& method) const
    {
        post([launched = m_launched, progress = m_progress, process, method] {
            if (launched)
                launched(process, method);
            if (progress)
                progress(0.0, qint64(0));
        });
    }

    void progress(std::optional<double> fraction, std::optional<qint64> bytes) const
    {
        if (!m_progress)
            return;
        post([progress = m_progress, fraction, bytes] { progress(fraction, bytes); });
    }

private:
    platform::MainThreadReporter m_mainThread;
    LaunchedCallback m_launched;
    ProgressCallback m_progress;
};

// ffmpeg could not write the output: the disk or the folder is at fault, so no other encoder is tried. Its
// text is the plain message naming the folder.
class OutputWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void removeQuietly(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// Removes the temporary output whatever way the run ends.
struct TemporaryFile {
    QString path;
    ~TemporaryFile() { removeQuietly(path); }
};

// One ffmpeg run into output. Returns when ffmpeg exited with status 0 and reported no write failure;
// throws CancellationError when the process was asked to stop (ffmpeg catches the terminate signal and
// exits with its own status), OutputWriteError when ffmpeg reported that it could not write the output
// (whatever its exit status: ffmpeg 5.1 exits 0 after a failed trailer), DownloadError::commandFailed with
// ffmpeg's last message otherwise.
void runFFmpeg(const QString& ffmpeg, const QString& source, const ConversionMediaInfo& info, ConversionPreset preset,
               VideoStrategy strategy, const std::optional<HardwareEncoderProfile>& hardware, const QString& output,
               const Reporter& reporter, std::vector<std::shared_ptr<platform::ProcessHandle>>& processes)
{
    platform::ProcessOptions options;
    options.program = ffmpeg;
    options.arguments = ffmpegArguments(source, info, preset, strategy, output, hardware);
    options.mergeStderrIntoStdout = true;
    auto process = platform::ProcessHandle::create(options);
    processes.push_back(process);
    process->start();
    reporter.launched(process, methodText(strategy, preset, info));

    ConversionProgressParser parser(info.duration);
    process->readLines(
        [&](const QByteArray& line) {
            if (const auto update = parser.consume(line))
                reporter.progress(update->fraction, update->bytes);
        },
        [&](const QByteArray& line) { parser.consume(line); });
    const platform::ProcessExit exit = process->waitForExit();
    if (process->terminationRequested())
        throw CancellationError();
    if (const int failure = parser.writeFailure()) {
        const QString folder = QFileInfo(output).absolutePath();
        throw OutputWriteError(platform::files::writeFailureText(failure, folder).toStdString());
    }
    if (exit.crashed || exit.code != 0)
        throw DownloadError::commandFailed(parser.failureMessage());
}

bool anyTerminationRequested(const std::vector<std::shared_ptr<platform::ProcessHandle>>& processes)
{
    for (const auto& process : processes) {
        if (process->terminationRequested())
            return true;
    }
    return false;
}

void createFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), error);
    if (error && (platform::files::isDiskFull(error.value()) || platform::files::isReadOnly(error.value())))
        throw std::runtime_error(platform::files::writeFailureText(error.value(), folder).toStdString());
    if (error)
        throw std::runtime_error(error.message());
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error(std::make_error_code(std::errc::not_a_directory).message());
}

QString convertNow(const QString& sourcePath, ConversionPreset preset, const QString& destinationPath,
                   const Reporter& reporter)
{
    const QString ffmpeg = YTDLPService::requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));

    const QString source = QFileInfo(sourcePath).absoluteFilePath();
    const ConversionMediaInfo info = inspect(source);
    if (ConversionPresets::isAudioOnly(preset)) {
        if (!info.audioCodec)
            throw DownloadError::commandFailed(QStringLiteral("This file has no audio stream."));
    } else if (!info.videoCodec) {
        throw DownloadError::commandFailed(QStringLiteral("This file has no video stream."));
    }

    const QString destination = QFileInfo(destinationPath).absoluteFilePath();
    createFolder(destination);
    const QString output = uniqueOutput(source, preset, destination);

    if (canClone(source, info, preset)) {
        reporter.progress(0.0, qint64(0));
        if (platform::files::cloneFile(source, output)) {
            try {
                const ConversionMediaInfo produced = inspect(output);
                validate(produced, preset);
                reporter.progress(1.0, produced.fileSize);
                return output;
            } catch (...) {
                removeQuietly(output);
                throw;
            }
        }
        // No clone on this volume: the ffmpeg road below makes the file.
    }

    TemporaryFile temporary;
    temporary.path = QDir(destination)
                         .absoluteFilePath(QStringLiteral(".Vantle-") +
                                           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                           QLatin1Char('.') + ConversionPresets::fileExtension(preset));

    std::vector<std::shared_ptr<platform::ProcessHandle>> processes;
    VideoStrategy strategy = videoStrategy(info, preset);
    std::optional<HardwareEncoderProfile> hardware;
    if (isHardware(strategy)) {
        hardware = HardwareEncoder::usableProfile(ffmpeg);
        const bool hevc = strategy == VideoStrategy::hardwareHEVC;
        if (!hardware || (hevc ? hardware->hevcEncoder : hardware->h264Encoder).isEmpty())
            strategy = softwareFallback(strategy); // no usable hardware: one software run
    }

    try {
        runFFmpeg(ffmpeg, source, info, preset, strategy, hardware, temporary.path, reporter, processes);
    } catch (const CancellationError&) {
        throw;
    } catch (const OutputWriteError&) {
        throw; // the software encoder would meet the same disk
    } catch (...) {
        if (!isHardware(strategy))
            throw;
        // A cancel that came in after the hardware run had already failed still counts.
        if (anyTerminationRequested(processes))
            throw CancellationError();
        removeQuietly(temporary.path);
        runFFmpeg(ffmpeg, source, info, preset, softwareFallback(strategy), hardware, temporary.path, reporter,
                  processes);
    }

    const ConversionMediaInfo produced = inspect(temporary.path);
    validate(produced, preset);
    // The user cancelled while the file was being checked: keep nothing.
    if (anyTerminationRequested(processes))
        throw CancellationError();

    QString moveError;
    if (!platform::files::moveNoReplace(temporary.path, output, &moveError))
        throw std::runtime_error(moveError.toStdString());
    temporary.path.clear();
    reporter.progress(1.0, produced.fileSize);
    return output;
}

} // namespace

void convert(const QString& source, ConversionPreset preset, const QString& destination, QObject* receiver,
             LaunchedCallback launched, ProgressCallback progress, CompletedCallback completed)
{
    auto reporter = std::make_shared<Reporter>(receiver, std::move(launched), std::move(progress));
    platform::WorkerPool::run([source, preset, destination, reporter, completed = std::move(completed)] {
        ConversionResult result;
        try {
            result = ConversionResult::success(convertNow(source, preset, destination, *reporter));
        } catch (...) {
            result = ConversionResult::failure(std::current_exception());
        }
        reporter->post([completed, result] {
            if (completed)
                completed(result);
        });
    });
}

} // namespace ConversionService
