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
#include "platform/UnfinishedOutputs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <sys/stat.h>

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

// Removes the temporary output whatever way the run ends. It is noted while it exists, so that the next
// start removes it when the application ends suddenly.
struct TemporaryFile {
    QString path;
    platform::UnfinishedOutputs unfinished;
    ~TemporaryFile() { removeQuietly(path); }
};

// The destination folder as it was when the conversion started, so that a folder removed, moved away or put
// in its place during the run is told from one still there.
class OutputFolder {
public:
    explicit OutputFolder(QString path) : m_path(std::move(path))
    {
        struct stat info;
        if (::stat(QFile::encodeName(m_path).constData(), &info) == 0) {
            m_device = info.st_dev;
            m_inode = info.st_ino;
            m_known = true;
        }
    }

    // A folder that cannot be looked at for another reason (a network folder that does not answer) counts as
    // there: ffmpeg's own write errors tell about it.
    bool isThere() const
    {
        struct stat info;
        if (::stat(QFile::encodeName(m_path).constData(), &info) != 0)
            return errno != ENOENT && errno != ENOTDIR;
        return S_ISDIR(info.st_mode) && (!m_known || (info.st_dev == m_device && info.st_ino == m_inode));
    }

    QString missingText() const
    {
        return QStringLiteral("The output folder \u201C%1\u201D no longer exists, so the converted file could not be "
                              "saved. Choose another output folder, then try again.")
            .arg(QDir::toNativeSeparators(m_path));
    }

private:
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_known = false;
};

// One ffmpeg run into output. Returns when ffmpeg exited with status 0 and reported no write failure;
// throws CancellationError when the process was asked to stop (ffmpeg catches the terminate signal and
// exits with its own status), OutputWriteError when ffmpeg reported that it could not write the output
// (whatever its exit status: ffmpeg 5.1 exits 0 after a failed trailer) or when the output folder went away
// (ffmpeg is then stopped at once: it would write the whole file into a folder no longer reachable),
// DownloadError::commandFailed with ffmpeg's last message otherwise.
void runFFmpeg(const QString& ffmpeg, const QString& source, const ConversionMediaInfo& info, ConversionPreset preset,
               VideoStrategy strategy, const std::optional<HardwareEncoderProfile>& hardware, const QString& output,
               const OutputFolder& folder, const Reporter& reporter,
               std::vector<std::shared_ptr<platform::ProcessHandle>>& processes)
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
    // ffmpeg reports ten times a second; the folder is looked at a few times a second.
    bool folderGone = false;
    QElapsedTimer sinceFolderCheck;
    sinceFolderCheck.start();
    const auto watchFolder = [&] {
        if (folderGone || sinceFolderCheck.elapsed() < 250)
            return;
        sinceFolderCheck.restart();
        if (!folder.isThere()) {
            folderGone = true;
            process->terminate();
        }
    };
    process->readLines(
        [&](const QByteArray& line) {
            if (const auto update = parser.consume(line))
                reporter.progress(update->fraction, update->bytes);
            watchFolder();
        },
        [&](const QByteArray& line) {
            parser.consume(line);
            watchFolder();
        });
    const platform::ProcessExit exit = process->waitForExit();
    if (folderGone)
        throw OutputWriteError(folder.missingText().toStdString());
    if (process->terminationRequested())
        throw CancellationError();
    if (!folder.isThere())
        throw OutputWriteError(folder.missingText().toStdString());
    if (const int failure = parser.writeFailure())
        throw OutputWriteError(
            platform::files::writeFailureText(failure, QFileInfo(output).absolutePath()).toStdString());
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
    const OutputFolder folder(destination);
    const QString output = uniqueOutput(source, preset, destination);

    if (canClone(source, info, preset)) {
        reporter.progress(0.0, qint64(0));
        // The clone has its final name from the start: noted until it has been checked.
        platform::UnfinishedOutputs unfinished(output);
        if (platform::files::cloneFile(source, output)) {
            try {
                const ConversionMediaInfo produced = inspect(output);
                validate(produced, preset);
                checkLength(produced, info, preset);
                unfinished.clear();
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
    temporary.unfinished.add(temporary.path);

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
        runFFmpeg(ffmpeg, source, info, preset, strategy, hardware, temporary.path, folder, reporter, processes);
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
        runFFmpeg(ffmpeg, source, info, preset, softwareFallback(strategy), hardware, temporary.path, folder, reporter,
                  processes);
    }

    const ConversionMediaInfo produced = inspect(temporary.path);
    validate(produced, preset);
    checkLength(produced, info, preset);
    // The user cancelled while the file was being checked: keep nothing.
    if (anyTerminationRequested(processes))
        throw CancellationError();

    QString moveError;
    if (!platform::files::moveNoReplace(temporary.path, output, &moveError)) {
        if (!folder.isThere())
            throw OutputWriteError(folder.missingText().toStdString());
        throw std::runtime_error(moveError.toStdString());
    }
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
