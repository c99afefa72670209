/*
 * Carries out one tool request on a worker thread, from probing the inputs to moving finished
 * files into the destination. ffmpeg writes into a private temporary folder, and its outputs are
 * probed and measured before placeOutputs() gives them their names, so a failed or stopped encode
 * leaves no partial video in the user's folder. Launches, progress and the outcome are posted to
 * the main thread, with the outcome last. Failures travel as exceptions whose type decides whether
 * another pass or encoder is tried, and run() stores whatever remains in the result. A stop is
 * noticed through the process handles, which the caller receives at each launch.
 */
#include "tools/VideoToolsService.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionProgressParser.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/ffmpeg/FFmpegFailureText.h"
#include "engine/ffmpeg/HardwareEncoder.h"
#include "engine/ffmpeg/ResultLength.h"
#include "platform/Files.h"
#include "platform/FolderProbe.h"
#include "platform/MainThread.h"
#include "platform/MainThreadReporter.h"
#include "platform/ProcessHandle.h"
#include "platform/TempFolders.h"
#include "tools/TrimOptions.h"
#include "tools/VideoToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

bool VideoToolResult::isCancelled() const
{
    return isCancellation(error);
}

// Empty on success. Cancelling is tested before the general text, so a stop the user asked for
// does not read as a failure of ffmpeg.
QString VideoToolResult::message() const
{
    if (!error)
        return {};
    if (isCancelled())
        return QStringLiteral("Cancelled.");
    return describeFailure(error, QStringLiteral("FFmpeg could not process this file."));
}

namespace VideoToolsService {

namespace {

// ffmpeg's recent message lines kept for the failure text.
constexpr int kKeptMessages = 10;

// ffmpeg could not write into the temporary folder: the disk is at fault, so no other pass or encoder is
// tried. Its text is the plain message naming the folder.
class OutputWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The callbacks of one run, posted to the main thread in order while the receiver lives.
class Reporter {
public:
    Reporter(const platform::MainThreadReporter& mainThread, LaunchedCallback launched, ProgressCallback progress)
        : m_mainThread(mainThread), m_launched(std::move(launched)), m_progress(std::move(progress))
    {
    }

    void post(std::function<void()> fn) const { m_mainThread.post(std::move(fn)); }

    void launched(const std::shared_ptr<platform::ProcessHandle>& process) const
    {
        // The callback is copied into the posted function. The Reporter lives on the worker's
        // stack and may be gone by the time the main thread runs it.
        if (m_launched)
            post([launched = m_launched, process] { launched(process); });
    }

    void progress(std::optional<double> fraction, std::optional<qint64> bytes) const
    {
        if (m_progress)
            post([progress = m_progress, fraction, bytes] { progress(fraction, bytes); });
    }

private:
    platform::MainThreadReporter m_mainThread;
    LaunchedCallback m_launched;
    ProgressCallback m_progress;
};

// How one ffmpeg run's progress maps onto the whole tool run.
struct ProgressSpan {
    // Overall progress is offset + fraction * scale. With the second half, a pass that is 40 %
    // done shows as 0.5 + 0.4 * 0.5 = 0.7.
    double offset = 0;
    double scale = 1;
    // False for a preparatory pass, whose byte count says nothing about the size of the final
    // file.
    bool passesBytes = true;
};

constexpr ProgressSpan kWhole{0, 1, true};
constexpr ProgressSpan kFirstHalf{0, 0.5, false};
// Also used by the one-pass retry, so progress goes on from the middle instead of starting over.
constexpr ProgressSpan kSecondHalf{0.5, 0.5, true};

// Runs the ffmpeg processes of one tool run one after another and keeps all their handles, because
// a stop may be recorded on one that has already ended.
class Runner {
public:
    // inputPaths: the files the run reads, which ffmpeg's message may name; writeFolder: the folder named
    // when ffmpeg cannot write (the one holding the run's temporary folder).
    Runner(QString ffmpeg, QStringList inputPaths, QString writeFolder, const Reporter& reporter)
        : m_ffmpeg(std::move(ffmpeg)), m_inputPaths(std::move(inputPaths)), m_writeFolder(std::move(writeFolder)),
          m_reporter(reporter)
    {
    }

    // One ffmpeg process to its end. Throws CancellationError when it was asked to stop, the system's error
    // when it cannot start, OutputWriteError when ffmpeg reported a write failure (whatever its exit status:
    // ffmpeg 5.1 exits 0 after a failed trailer), DownloadError::commandFailed with ffmpeg's most telling
    // line when it fails otherwise.
    void run(const QStringList& arguments, double expectedDuration, const ProgressSpan& span)
    {
        // Keeps the next process from starting when the stop came between two runs.
        throwIfCancelled();
        platform::ProcessOptions options;
        options.program = m_ffmpeg;
        options.arguments = arguments;
        // Progress lines and messages then come through one stream, and the one parser sees them
        // all.
        options.mergeStderrIntoStdout = true;
        auto process = platform::ProcessHandle::create(options);
        // Kept before it is reported, so that a stop set on the handle by the main thread is found
        // by throwIfCancelled().
        m_processes.push_back(process);
        process->start();
        // Reported only after start() has returned: a process that could not start is not
        // announced and does not count as a launch.
        m_reporter.launched(process);

        // A length of zero or less is passed as unknown.
        ConversionService::ConversionProgressParser parser(
            expectedDuration > 0 ? std::optional<double>(expectedDuration) : std::nullopt, kKeptMessages);
        const auto handle = [&](const QByteArray& line) {
            const auto update = parser.consume(line);
            if (!update)
                return;
            std::optional<double> fraction;
            if (update->fraction)
                fraction = span.offset + *update->fraction * span.scale;
            m_reporter.progress(fraction, span.passesBytes ? update->bytes : std::nullopt);
        };
        process->readLines(handle, handle);
        const platform::ProcessExit exit = process->waitForExit();
        // Tested first, because a terminated ffmpeg also ends badly and would otherwise be
        // reported as a failure, or even start a fallback.
        if (process->terminationRequested())
            throw CancellationError();
        // Comes before the exit status, so a full disk is named as such instead of by ffmpeg's own
        // line.
        if (const int failure = parser.writeFailure())
            throw OutputWriteError(platform::files::writeFailureText(failure, m_writeFolder).toStdString());
        // Reached only when neither a stop nor a write failure explains the end. The input paths
        // go along because the message may name them.
        if (exit.crashed || exit.code != 0)
            throw DownloadError::commandFailed(FFmpegFailureText::meaningfulLine(
                parser.messages(), m_inputPaths, QStringLiteral("FFmpeg could not process this file.")));
    }

    // A stop that reached a process after it ended (between two runs) still stops the tool run.
    void throwIfCancelled() const
    {
        for (const auto& process : m_processes) {
            if (process->terminationRequested())
                throw CancellationError();
        }
    }

private:
    QString m_ffmpeg;
    QStringList m_inputPaths;
    QString m_writeFolder;
    const Reporter& m_reporter;
    std::vector<std::shared_ptr<platform::ProcessHandle>> m_processes;
};

// Creates missing parents too, and accepts a folder that already exists. The error-code form is
// used so that the message can be chosen here: the plain text naming the folder for a full or
// read-only disk, the system's text for the rest.
void createFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
    if (error && (platform::files::isDiskFull(error.value()) || platform::files::isReadOnly(error.value())))
        throw std::runtime_error(platform::files::writeFailureText(error.value(), folder).toStdString());
    if (error)
        throw std::runtime_error(error.message());
    // Covers a path that exists but is not a folder, in case the call above reported no error for
    // it.
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error(std::make_error_code(std::errc::not_a_directory).message());
}

QString absolute(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Holds the checks that need a probed source or the second file. They run before the destination
// is created, so a refused request leaves no new folder behind.
void checkTool(const VideoToolRequest& request, const ConversionMediaInfo& first)
{
    const double duration = first.duration.value_or(0);
    switch (request.tool) {
    case VideoTool::replaceAudio: {
        if (!request.secondary)
            throw DownloadError::commandFailed(QStringLiteral("The replacement file has no audio stream."));
        // The second file is not among the inputs, so it has not been probed yet.
        const ConversionMediaInfo soundtrack = ConversionService::inspect(*request.secondary);
        if (!soundtrack.audioCodec)
            throw DownloadError::commandFailed(QStringLiteral("The replacement file has no audio stream."));
        break;
    }
    case VideoTool::trimSplit:
        // Only trimming to one clip uses the end time. The split modes leave here, while trimClip
        // goes on to the same check as GIF.
        if (request.trim.mode != TrimMode::trimClip)
            break;
        [[fallthrough]];
    case VideoTool::gif:
        if (cliprange::isPastEnd(request.end, duration))
            throw DownloadError::commandFailed(QStringLiteral("The end time is beyond the end of this video."));
        break;
    case VideoTool::subtitles: {
        static const QStringList accepted{QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                          QStringLiteral("ssa")};
        // Judged by the extension alone and without regard to case: "Film.SRT" is accepted, and
        // the contents are not read here.
        if (!request.secondary || !accepted.contains(QFileInfo(*request.secondary).suffix().toLower()))
            throw DownloadError::commandFailed(QStringLiteral("Choose an SRT, VTT, ASS, or SSA subtitle file."));
        break;
    }
    case VideoTool::cleanup:
        if (!first.audioCodec)
            throw DownloadError::commandFailed(QStringLiteral("This video has no audio to clean."));
        break;
    default:
        break;
    }
}

// Picks the sequence of ffmpeg runs by which optional runs the command holds: a palette, two
// passes, a software fallback, or the main run alone. Each fallback first checks for a stop and
// removes the partial output, so that it neither starts after a cancel nor meets a leftover file.
void runCommand(Runner& runner, const VideoToolCommand& command)
{
    // The main run follows only if the palette run succeeded; an exception from either ends the
    // tool run.
    if (command.paletteRun) {
        runner.run(*command.paletteRun, command.expectedDuration, kFirstHalf);
        runner.run(command.mainRun, command.expectedDuration, kSecondHalf);
        return;
    }
    if (command.firstPassRun) {
        try {
            runner.run(*command.firstPassRun, command.expectedDuration, kFirstHalf);
            runner.run(command.mainRun, command.expectedDuration, kSecondHalf);
        } catch (const CancellationError&) {
            // Caught by itself so that a stop is passed on and not taken for a pass to retry.
            throw;
        } catch (const DownloadError&) {
            // Only ffmpeg's own failures come here. OutputWriteError is not a DownloadError and
            // leaves the function, since one more pass would write to the same disk. A failure of
            // either pass leads to the retry.
            if (!command.onePassRun)
                throw;
            // MPEG-4 refuses two passes at very low rates; one pass still gets close to the target.
            runner.throwIfCancelled();
            // Whatever the failed pass wrote must go, or a leftover could later be collected as
            // the result.
            QFile::remove(command.outputLocation);
            runner.run(*command.onePassRun, command.expectedDuration, kSecondHalf);
        }
        return;
    }
    if (command.softwareRun) {
        try {
            runner.run(command.mainRun, command.expectedDuration, kWhole);
        } catch (const CancellationError&) {
            throw;
        } catch (const OutputWriteError&) {
            throw; // the software encoder would meet the same disk
        } catch (const std::exception&) {
            // The stop may have reached the failed process after its own check, so it is looked
            // for again before a second encoder is started.
            runner.throwIfCancelled();
            QFile::remove(command.outputLocation);
            // Wider than the two-pass retry: failures other than a stop or a write error lead
            // here, including a process that could not start. Progress covers the full range
            // again, starting from 0.
            runner.run(*command.softwareRun, command.expectedDuration, kWhole);
        }
        return;
    }
    runner.run(command.mainRun, command.expectedDuration, kWhole);
}

// Returns the files ffmpeg really left, in the order they are to be numbered; an empty list is
// refused by the caller.
QStringList collectOutputs(const VideoToolCommand& command, const QString& temporaryFolder)
{
    QStringList outputs;
    if (command.segmenting) {
        // The number of parts is not taken from the command, so the folder is listed, in no
        // particular order.
        const QFileInfoList entries = QDir(temporaryFolder).entryInfoList(QDir::Files, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            // Other files in the temporary folder must not be placed as parts.
            if (entry.suffix() == QLatin1String("mp4") && entry.fileName().startsWith(QLatin1String("part-")))
                outputs << entry.absoluteFilePath();
        }
        std::stable_sort(outputs.begin(), outputs.end(), [](const QString& a, const QString& b) {
            // Compares names by code point, whatever the locale. This is text order: "part-002"
            // comes before "part-010", but without padding "part-10" would come before "part-2".
            // The position found here becomes the part number in the final name.
            return QFileInfo(a).fileName().toUcs4() < QFileInfo(b).fileName().toUcs4();
        });
    } else if (QFileInfo::exists(command.outputLocation)) {
        outputs << command.outputLocation;
    }
    return outputs;
}

// The order matters: probe and check, prepare the destination, build the command in a temporary
// folder, run it, verify the outputs, and only then move them. An exception at any step skips the
// rest.
QStringList runNow(const VideoToolRequest& original, const Reporter& reporter)
{
    const QString ffmpeg = YTDLPService::requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));

    // Worked on as a copy, with every path made absolute so that nothing later depends on the
    // current folder. The destination need not exist yet for this.
    VideoToolRequest request = original;
    for (QString& input : request.inputs)
        input = absolute(input);
    if (request.secondary)
        request.secondary = absolute(*request.secondary);
    request.destination = absolute(request.destination);
    // Later steps take the first input and its probe without asking, so at least one input is
    // required from here on.
    if (request.inputs.isEmpty())
        throw DownloadError::commandFailed(QStringLiteral("No output file was created."));

    // Kept in the order of the inputs. Merging uses them all, so every file is probed and must
    // contain video.
    QList<ConversionMediaInfo> infos;
    for (const QString& input : request.inputs)
        infos << ConversionService::inspect(input);
    for (const ConversionMediaInfo& info : infos) {
        if (!info.videoCodec)
            throw DownloadError::commandFailed(QStringLiteral("Every selected file must contain video."));
    }
    checkTool(request, infos.first());

    createFolder(request.destination);
    // A folder that cannot be written is said now, not after a whole encode whose result cannot be moved in.
    int probeError = 0;
    if (!platform::probeFolderWritable(request.destination, &probeError))
        throw DownloadError::commandFailed(platform::files::writeFailureText(probeError, request.destination));
    const QString temporaryFolder = platform::makePrivateTempFolder(QStringLiteral("VantleTools-"));
    // Removes the folder however the function is left, by return or by exception. After a success
    // it takes away what was not moved, such as files of earlier passes.
    const auto removeTemporary = qScopeGuard([&temporaryFolder] { platform::removeFolder(temporaryFolder); });

    VideoToolContext context;
    context.request = request;
    context.infos = infos;
    context.temporaryFolder = temporaryFolder;
    // Passed as a function, so the hardware encoder is looked up only if building the command
    // calls for it.
    context.hardwareProfile = [ffmpeg] { return HardwareEncoder::usableProfile(ffmpeg); };
    const VideoToolCommand command = VideoToolCommands::build(context);
    if (command.captionsCopy) {
        QFile subtitles(request.secondary.value_or(QString()));
        if (!subtitles.open(QIODevice::ReadOnly))
            throw std::runtime_error(subtitles.errorString().toStdString());
        const QByteArray bytes = subtitles.readAll();
        // readAll() returns what it has got even when reading breaks off, so only the error state
        // tells a complete file from a cut one.
        if (subtitles.error() != QFileDevice::NoError)
            throw std::runtime_error(subtitles.errorString().toStdString());
        // A full or read-only disk under the temporary folder is said as every other write of the run says it.
        QString copyError;
        int errorNumber = 0;
        if (!platform::files::writeWholeFile(*command.captionsCopy, bytes, false, &copyError, &errorNumber)) {
            // With an error number the text is replaced by the plain one naming the folder;
            // without one, the text from the write call is kept.
            if (errorNumber != 0)
                copyError = platform::files::writeFailureText(errorNumber, QFileInfo(temporaryFolder).absolutePath());
            throw std::runtime_error(copyError.toStdString());
        }
    }

    // Without an expected length no share can be worked out, so the 0 shown at the start is
    // replaced by an unknown progress before ffmpeg starts.
    if (!(command.expectedDuration > 0))
        reporter.progress(std::nullopt, std::nullopt);
    QStringList inputPaths = request.inputs;
    if (request.secondary)
        inputPaths << *request.secondary;
    Runner runner(ffmpeg, inputPaths, QFileInfo(temporaryFolder).absolutePath(), reporter);
    runCommand(runner, command);

    const QStringList outputs = collectOutputs(command, temporaryFolder);
    if (outputs.isEmpty())
        throw DownloadError::commandFailed(QStringLiteral("No output file was created."));
    // The sum of all parts: 10 s, 10 s and 4.5 s give 24.5. A single output without a duration
    // makes the sum unknown, and it stays unknown for the outputs after it.
    std::optional<double> producedLength = 0.0;
    for (const QString& output : outputs) {
        const ConversionMediaInfo produced = ConversionService::inspect(output);
        // A file can exist and still be useless, so each one must have a size and a readable video
        // stream before any is placed.
        if (!produced.videoCodec || produced.fileSize <= 0)
            throw DownloadError::commandFailed(QStringLiteral("The output file was not playable."));
        if (producedLength && produced.duration)
            *producedLength += *produced.duration;
        else
            producedLength.reset();
    }
    // ffmpeg ends well also when an input ends early (cut while it was read): only the length tells.
    if (ResultLength::fallsShort(producedLength, command.plannedLength))
        throw DownloadError::commandFailed(
            QStringLiteral("The new file is shorter than planned (%1 of %2), so it was not saved. A selected file "
                           "may have changed while the tool ran. Try again.")
                .arg(ResultLength::clockText(*producedLength), ResultLength::clockText(command.plannedLength)));
    // Stopped while the outputs were checked: keep nothing.
    runner.throwIfCancelled();

    const VideoTool tool = request.tool;
    const bool segmenting = command.segmenting;
    const QStringList placed = placeOutputs(
        outputs, request.inputs.first(),
        [tool, segmenting](int index) {
            // The index counts from 0, so the first part is "Part 1".
            return segmenting ? QStringLiteral("Part %1").arg(index + 1) : videotool::suffix(tool);
        },
        command.outputExtension, request.destination,
        [](const QString& source, const QString& destination, QString* error) {
            if (platform::files::moveNoReplace(source, destination, error))
                return true;
            // Read directly after the failed move, because a later call may overwrite it.
            const int failure = errno;
            // For these two causes the text names the destination folder; for others the message
            // from the move stays.
            if (platform::files::isDiskFull(failure) || platform::files::isReadOnly(failure))
                *error = platform::files::writeFailureText(failure, QFileInfo(destination).absolutePath());
            return false;
        });
    // Sent only when all files are in place, and before the outcome, which is posted after this
    // function returns.
    reporter.progress(1.0, std::nullopt);
    return placed;
}

} // namespace

// Returns at once. The request and the callbacks are moved or copied into the task, so the caller
// need not keep them alive.
void run(const VideoToolRequest& request, QObject* receiver, LaunchedCallback launched, ProgressCallback progress,
         CompletedCallback completed)
{
    // Made here, on the receiver's thread, while the receiver is certainly alive.
    const platform::MainThreadReporter mainThread(receiver);
    platform::WorkerPool::run([request, mainThread, launched = std::move(launched), progress = std::move(progress),
                               completed = std::move(completed)] {
        const Reporter reporter(mainThread, launched, progress);
        VideoToolResult result;
        try {
            result.files = runNow(request, reporter);
        } catch (...) {
            // An exception must not leave the worker task. It is stored as it was thrown, so its
            // type can still tell a cancel from a failure; the file list stays empty in that case.
            result.error = std::current_exception();
        }
        // Posted on success and failure alike, and after every launch and progress report of the
        // run.
        reporter.post([completed, result] {
            if (completed)
                completed(result);
        });
    });
}

// Names each output after the first input and its label: "trip.mov" with "Part 2" and "mp4" gives
// "trip - Part 2.mp4", and if that is taken "trip - Part 2 2.mp4". Either all outputs are placed
// and returned in the order given, or those already placed are removed and an exception is thrown.
QStringList placeOutputs(const QStringList& outputs, const QString& firstInput,
                         const std::function<QString(int index)>& labelFor, const QString& extension,
                         const QString& destination, const MoveFunction& move)
{
    // Only the last extension goes: a.b.mov gives a.b.
    QString base = QFileInfo(firstInput).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    // A dot at the very start is part of the name: ".clip" stays as it is, and so does a name
    // without a dot, where the position is -1.
    if (dot > 0)
        base.truncate(dot);
    const QDir folder(destination);
    QStringList placed;
    for (int index = 0; index < outputs.size(); ++index) {
        const QString stem = base + QStringLiteral(" - ") + labelFor(index);
        // Counts up until a name is free; the loop is left only by a successful move or by the
        // exception below.
        for (int number = 1;; ++number) {
            const QString name =
                (number == 1 ? stem : stem + QLatin1Char(' ') + QString::number(number)) + QLatin1Char('.') + extension;
            const QString candidate = folder.absoluteFilePath(name);
            // A dangling link still holds its name.
            if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
                continue;
            QString error;
            // The name can be taken between the test above and this move, so the move function
            // must refuse to replace an existing file.
            if (move(outputs.at(index), candidate, &error)) {
                placed << candidate;
                break;
            }
            // Someone took the name a moment ago: try the next one.
            if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
                continue;
            // A split with parts missing would look complete, so the parts already moved are taken
            // back.
            for (const QString& done : placed)
                QFile::remove(done);
            // A move function that gives no reason still leads to a readable message.
            throw std::runtime_error(error.isEmpty() ? std::string("The file could not be moved.")
                                                     : error.toStdString());
        }
    }
    return placed;
}

} // namespace VideoToolsService
