#include "engine/ytdlp/DownloadRunner.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "engine/ytdlp/DownloadedFileCheck.h"
#include "engine/ytdlp/ProgressLines.h"
#include "engine/ytdlp/SessionFallback.h"
#include "engine/ytdlp/YouTubeErrors.h"
#include "platform/Files.h"
#include "platform/MainThread.h"
#include "platform/MainThreadReporter.h"
#include "platform/ProcessHandle.h"
#include "platform/TempFolders.h"
#include "platform/UnfinishedOutputs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

DownloadResult DownloadResult::success(DownloadedMedia media)
{
    DownloadResult result;
    result.media = std::move(media);
    return result;
}

DownloadResult DownloadResult::failure(std::exception_ptr error)
{
    DownloadResult result;
    result.error = std::move(error);
    return result;
}

bool DownloadResult::isCancelled() const
{
    return isCancellation(error);
}

QString DownloadResult::errorDescription() const
{
    if (isCancelled())
        return QString();
    return describeFailure(error, QStringLiteral("The download failed."));
}

bool DownloadResult::needsSessionSettings() const
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const DownloadError& e) {
        return e.needsSessionSettings();
    } catch (...) {
        return false;
    }
}

namespace YTDLPService {

namespace {

const QString sizeLimitText = QStringLiteral(
    "The source exceeded the recipe\u2019s download size limit. Increase the limit or choose a smaller format.");
const QString missingOutputText = QStringLiteral("The download finished, but the output file could not be found.");
const QString missingMediaText = QStringLiteral("The downloaded file does not contain the expected media.");
// Free space below which a download folder counts as full when a result was not written whole.
constexpr qint64 nearlyFullBytes = 1024 * 1024;

// The outcome of one attempt that ran to its end.
struct DownloadAttemptResult {
    std::optional<QString> file; // the produced file
    bool forbidden = false;      // some output line reported an HTTP 403 refusal
    QString message;             // what to show when there is no file
    // With a file: the job's parts and every other file (captions) that finished downloading, as absolute
    // paths, and when the attempt started.
    QStringList partFiles;
    QStringList downloadedFiles;
    QDateTime started;
};

QString absoluteIn(const QString& folder, const QString& file)
{
    return QFileInfo(QDir(folder), file).absoluteFilePath();
}

QStringList absoluteIn(const QString& folder, const QStringList& files)
{
    QStringList paths;
    for (const QString& file : files)
        paths << absoluteIn(folder, file);
    return paths;
}

// Whether path is a plain file inside folder (not a link, not a resume file).
bool isFileInFolder(const QString& path, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    return !canonicalFolder.isEmpty() && info.isFile() && !info.isSymLink() &&
           !info.fileName().endsWith(QLatin1String(".part")) &&
           info.canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/'));
}

// Removes a result that ffmpeg did not write whole: only inside the destination folder and only when it
// changed since the attempt started, so a file that was already there is never touched.
void removeBrokenResult(const QString& path, const QString& destination, const QDateTime& since)
{
    if (!isFileInFolder(path, destination) || QFileInfo(path).metadataChangeTime() < since)
        return;
    QFile::remove(path);
}

// The download's result was not written whole: the plain words for that, naming the download folder.
DownloadError incompleteResultError(int errorNumber, const QString& destination)
{
    return DownloadError::commandFailed(platform::files::writeFailureText(errorNumber, destination));
}

// yt-dlp keeps the downloaded sources ("--keep-video") until the result has been checked; once it is
// whole they go, as yt-dlp would have removed them: the parts that went into another result file, and
// captions that were converted to SRT.
void removeKeptSources(const DownloadAttemptResult& attempt, const QString& result, const QString& destination)
{
    const QString resultPath = QFileInfo(result).absoluteFilePath();
    for (const QString& file : attempt.downloadedFiles) {
        if (file == resultPath || !isFileInFolder(file, destination))
            continue;
        const QFileInfo info(file);
        const bool part = attempt.partFiles.contains(file);
        const bool convertedCaption = !part && info.suffix() != QLatin1String("srt") &&
                                      QFileInfo::exists(info.absolutePath() + QLatin1Char('/') +
                                                        info.completeBaseName() + QStringLiteral(".srt"));
        if (part || convertedCaption)
            QFile::remove(file);
    }
}

// yt-dlp's own split of a file name (Python's os.path.splitext): the extension, with its dot, follows the
// last dot of the name, unless the dots only lead the name.
std::pair<QString, QString> splitExtension(const QString& path)
{
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    qsizetype first = nameStart;
    while (first < path.size() && path.at(first) == QLatin1Char('.'))
        ++first;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < first)
        return {path, QString()};
    return {path.left(dot), path.mid(dot)};
}

// What yt-dlp's steps after the download write (the MP3, the merge, the remux, the caption conversion) goes
// straight under its final name or beside it. Until the download has been checked, those files are noted
// (platform::UnfinishedOutputs, for a sudden end of the application), and a run that does not end well
// removes them: the downloaded sources stay, so a retry or a later download of the link makes them again.
class StepOutputs {
public:
    explicit StepOutputs(const DownloadJob& job) : m_job(job) {}

    // Notes the files the steps may write, from what the attempt that started at since printed so far.
    void follow(const DownloadOutputReader& reader, const QDateTime& since)
    {
        for (const QString& file : absoluteIn(m_job.destination, reader.downloadedFiles())) {
            if (!m_sources.contains(file))
                m_sources << file;
        }
        QStringList steps;
        for (const QString& file : reader.stepFiles()) {
            if (file != QLatin1String("NA"))
                steps << absoluteIn(m_job.destination, file);
        }
        const QStringList outputs =
            stepOutputs(m_job, steps, absoluteIn(m_job.destination, reader.finishedFiles()), m_sources);
        for (const QString& output : outputs) {
            const bool known = std::any_of(m_files.cbegin(), m_files.cend(),
                                           [&output](const auto& noted) { return noted.first == output; });
            if (known)
                continue;
            m_unfinished.add(output, since);
            m_files.append({output, since});
        }
    }

    // The run did not end well: what the steps wrote since their attempt started goes (never a downloaded
    // source, never a file that was there before).
    void removeWritten()
    {
        for (const auto& [file, since] : std::as_const(m_files)) {
            if (!m_sources.contains(file))
                removeBrokenResult(file, m_job.destination, since);
        }
        forget();
    }

    // The download is whole: what the steps wrote stays.
    void forget()
    {
        m_unfinished.clear();
        m_files.clear();
    }

private:
    const DownloadJob& m_job;
    platform::UnfinishedOutputs m_unfinished;
    QList<std::pair<QString, QDateTime>> m_files;
    QStringList m_sources;
};

bool exitedCleanly(const platform::ProcessExit& exit)
{
    return !exit.crashed && exit.code == 0;
}

// After a size-limit stop: files that this attempt finished or moved into place are over the limit and
// must not stay under their final names. Only files inside the destination folder that changed since
// the attempt started are removed, so a file that was already there is never touched; ".part" files
// stay for "--continue".
void removeSizeLimitLeftovers(const DownloadOutputReader& reader, const QString& destination, const QDateTime& since)
{
    QStringList candidates = reader.finishedFiles();
    if (reader.resultPath())
        candidates << *reader.resultPath();
    const QString folder = QFileInfo(destination).canonicalFilePath();
    if (folder.isEmpty())
        return;
    for (const QString& candidate : std::as_const(candidates)) {
        const QFileInfo info(QDir(destination).absoluteFilePath(candidate));
        if (!info.isFile() || info.isSymLink() || info.fileName().endsWith(QLatin1String(".part")))
            continue;
        if (!info.canonicalFilePath().startsWith(folder + QLatin1Char('/')))
            continue;
        if (info.metadataChangeTime() < since)
            continue;
        QFile::remove(info.absoluteFilePath());
    }
}

DownloadAttemptResult runDownloadAttempt(const DownloadJob& job, const QString& tool, const QString& ffmpeg,
                                         bool useSession, const std::shared_ptr<DownloadTaskControl>& control,
                                         const DownloadLaunchedCallback& launched,
                                         const DownloadProgressCallback& progress, StepOutputs& steps)
{
    if (control->isCancelled())
        throw CancellationError();
    // An attempt that gives no file leaves nothing of its steps: a later attempt, a retry or a later
    // download of the link then makes them again from the downloaded sources, instead of taking a cut
    // result for one already made.
    auto removeSteps = qScopeGuard([&steps] { steps.removeWritten(); });

    YouTubeSessionContext session = YouTubeSessionContext::make(job.url, useSession);
    const auto cleanUp = qScopeGuard([&session]() { session.cleanUp(); });

    // yt-dlp drops what its ffmpeg steps print when they exit 0, even after a failed write: ffmpeg also
    // writes its error lines into report files here, read when the attempt ends.
    QString reportFolder;
    try {
        reportFolder = platform::makePrivateTempFolder(QStringLiteral("VantleFFmpegReports-"));
    } catch (const std::exception&) {
        // Without a writable temporary folder, the check of the finished file still applies.
    }
    const auto removeReports = qScopeGuard([&reportFolder]() {
        if (!reportFolder.isEmpty())
            platform::removeFolder(reportFolder);
    });
    QProcessEnvironment environment = toolEnvironment();
    if (!reportFolder.isEmpty())
        environment.insert(QStringLiteral("FFREPORT"), DownloadedFileCheck::reportSetting(reportFolder));

    platform::ProcessOptions options;
    options.program = tool;
    options.arguments = downloadArguments(job, ffmpeg, useSession, session.arguments, javascriptRuntimeArguments(tool));
    options.environment = environment.toStringList();
    options.mergeStderrIntoStdout = true;
    const std::shared_ptr<platform::ProcessHandle> process = platform::ProcessHandle::create(std::move(options));

    // File-system times lag the clock by a tick at most; the slack keeps a file made right at the start in.
    const QDateTime attemptStart = QDateTime::currentDateTimeUtc().addMSecs(-200);
    process->start();
    if (launched)
        launched(process);
    // A cancel that came while the process was starting.
    if (control->isCancelled())
        process->terminate();

    DownloadOutputReader reader(job);
    process->readLines(
        [&](const QByteArray& line) {
            const DownloadOutputReader::LineOutcome outcome = reader.handleLine(line);
            steps.follow(reader, attemptStart);
            if (outcome.stopForSizeLimit && process->isRunning())
                process->terminate();
            if (outcome.progress && progress)
                progress(*outcome.progress);
            // A cancel that raced the launched callback still stops the run here.
            if (!process->terminationRequested() && control->isCancelled())
                process->terminate();
        },
        nullptr);
    const platform::ProcessExit exit = process->waitForExit();

    if (control->isCancelled())
        throw CancellationError();
    if (reader.exceededSizeLimit()) {
        removeSizeLimitLeftovers(reader, job.destination, attemptStart);
        throw DownloadError::commandFailed(sizeLimitText);
    }
    // Stopped by someone else than the size limit: that is a cancel, whatever the exit status says.
    if (process->terminationRequested())
        throw CancellationError();
    // An ffmpeg step that could not write its file whole, whatever the exit statuses say: its file goes (also
    // under the final name that yt-dlp gave it afterwards), the downloaded sources stay for a retry.
    if (!reportFolder.isEmpty()) {
        const DownloadedFileCheck::ReportedWriteFailure failure =
            DownloadedFileCheck::reportedWriteFailure(reportFolder);
        if (failure.errorNumber != 0) {
            const QString result = reader.resultPath() ? absoluteIn(job.destination, *reader.resultPath()) : QString();
            for (const QString& file : failure.files) {
                removeBrokenResult(file, job.destination, attemptStart);
                // yt-dlp's merge writes "name.temp.mp4" and renames it to "name.mp4" when ffmpeg exits 0.
                static const QRegularExpression temporaryName(QStringLiteral("\\.temp(\\.[^./]+)$"));
                QString renamed = file;
                renamed.replace(temporaryName, QStringLiteral("\\1"));
                if (renamed == result || file == result)
                    removeBrokenResult(result, job.destination, attemptStart);
            }
            throw incompleteResultError(failure.errorNumber, job.destination);
        }
    }
    if (!exitedCleanly(exit)) {
        // A fragment that stopped the run: only one dropped for its size (under a cap, without a fetch
        // error) is the size limit; a refused one takes the repeats after an HTTP 403, any other failure
        // is reported as it is.
        using FragmentFailure = DownloadOutputReader::FragmentFailure;
        if (reader.abortedOnFragment()) {
            if (job.maximumSourceBytes && reader.fragmentFailure() == FragmentFailure::silent) {
                removeSizeLimitLeftovers(reader, job.destination, attemptStart);
                throw DownloadError::commandFailed(sizeLimitText);
            }
            return {std::nullopt,
                    reader.fragmentFailure() == FragmentFailure::forbidden,
                    reader.failureMessage(),
                    {},
                    {},
                    {}};
        }
        return {std::nullopt, reader.isForbidden(), reader.failureMessage(), {}, {}, {}};
    }
    if (reader.resultPath() && QFileInfo::exists(*reader.resultPath())) {
        removeSteps.dismiss();
        return {absoluteIn(job.destination, *reader.resultPath()),
                false,
                QString(),
                absoluteIn(job.destination, reader.finishedFiles()),
                absoluteIn(job.destination, reader.downloadedFiles()),
                attemptStart};
    }
    // "--max-filesize" makes yt-dlp skip a larger file silently: status 0 and no result line.
    if (job.maximumSourceBytes && !reader.resultPath())
        throw DownloadError::commandFailed(sizeLimitText);
    throw DownloadError::commandFailed(missingOutputText);
}

// Waits before a repeat; returns early when the download is cancelled meanwhile.
void pause(std::chrono::milliseconds length, const std::shared_ptr<DownloadTaskControl>& control)
{
    const auto end = std::chrono::steady_clock::now() + length;
    while (!control->isCancelled() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

} // namespace

QString subtitleLanguagePattern(const QString& code)
{
    return QLatin1Char('^') + QRegularExpression::escape(code) + QLatin1Char('$');
}

QStringList stepOutputs(const DownloadJob& job, const QStringList& stepFiles, const QStringList& partFiles,
                        const QStringList& downloadedFiles)
{
    QStringList outputs;
    const auto add = [&](const QString& file) {
        if (!downloadedFiles.contains(file) && !outputs.contains(file))
            outputs << file;
    };
    for (const QString& file : stepFiles) {
        const auto [name, extension] = splitExtension(file);
        // A merge's result is named before the merge; it writes "name.temp.ext", then renames it.
        if (!downloadedFiles.contains(file)) {
            add(file);
            add(name + QStringLiteral(".temp") + extension);
        }
        if (job.audioOnly) {
            add(extension == QLatin1String(".mp3") ? name + QStringLiteral(".temp.mp3")
                                                   : name + QStringLiteral(".mp3"));
        } else if ((job.outputExtension == QLatin1String("mp4") || job.outputExtension == QLatin1String("mkv")) &&
                   extension != QLatin1Char('.') + job.outputExtension) {
            add(name + QLatin1Char('.') + job.outputExtension); // the remux
        }
    }
    // A fix-up of a downloaded part writes "name.temp.ext", then puts it in the part's place.
    for (const QString& part : partFiles) {
        const auto [name, extension] = splitExtension(part);
        add(name + QStringLiteral(".temp") + extension);
    }
    // Captions are converted to SRT beside the downloaded file.
    for (const QString& file : downloadedFiles) {
        if (partFiles.contains(file))
            continue;
        const auto [name, extension] = splitExtension(file);
        if (extension != QLatin1String(".srt"))
            add(name + QStringLiteral(".srt"));
    }
    return outputs;
}

QStringList downloadArguments(const DownloadJob& job, const QString& ffmpegPath, bool useSession,
                              const QStringList& sessionArguments, const QStringList& javascriptRuntime)
{
    QStringList args{
        QStringLiteral("--ignore-config"),
        QStringLiteral("--no-playlist"),
        QStringLiteral("--no-warnings"),
        QStringLiteral("--newline"),
        QStringLiteral("--progress"),
        QStringLiteral("--continue"),
        QStringLiteral("--retries"),
        QStringLiteral("2"),
        QStringLiteral("--fragment-retries"),
        QStringLiteral("3"),
        QStringLiteral("--retry-sleep"),
        QStringLiteral("1"),
        QStringLiteral("--progress-delta"),
        QStringLiteral("0.05"),
        QStringLiteral("--progress-template"),
        progressTemplate(),
        QStringLiteral("--print"),
        resultTemplate(),
        QStringLiteral("--print"),
        stepTemplate(),
        QStringLiteral("--ffmpeg-location"),
        QFileInfo(ffmpegPath).absolutePath(),
        QStringLiteral("--paths"),
        job.destination,
        QStringLiteral("--output"),
        job.outputTemplate,
        QStringLiteral("--format"),
        job.formatSelector,
    };
    if (job.maximumSourceBytes)
        args << QStringLiteral("--max-filesize") << QString::number(*job.maximumSourceBytes);
    // By default yt-dlp skips a fragment of a DASH or HLS download that it cannot fetch (refused, too
    // large for "--max-filesize", dropped) and still reports success: a file with a hole under its final
    // name. Stop the attempt instead.
    args << QStringLiteral("--abort-on-unavailable-fragments");
    // The downloaded sources stay until the result has been checked (removed afterwards by the runner), so
    // a result that could not be written whole can be made again from them.
    args << QStringLiteral("--keep-video");
    if (job.audioOnly)
        args << QStringLiteral("--extract-audio") << QStringLiteral("--audio-format") << QStringLiteral("mp3");
    if (job.subtitleTrack) {
        args << (job.subtitleTrack->automatic ? QStringLiteral("--write-auto-subs") : QStringLiteral("--write-subs"));
        args << QStringLiteral("--sub-langs") << subtitleLanguagePattern(job.subtitleTrack->code);
        args << QStringLiteral("--sub-format") << QStringLiteral("srt/best");
        args << QStringLiteral("--convert-subs") << QStringLiteral("srt");
    }
    if (!job.audioOnly && job.formatSelector.contains(QLatin1Char('+')))
        args << QStringLiteral("--merge-output-format") << job.outputExtension;
    if (!job.audioOnly && (job.outputExtension == QLatin1String("mp4") || job.outputExtension == QLatin1String("mkv")))
        args << QStringLiteral("--remux-video") << job.outputExtension;
    args << javascriptRuntime;
    if (useSession) {
        args << sessionArguments;
        args << QStringLiteral("--verbose");
    }
    args << QStringLiteral("--") << job.url.toString(QUrl::FullyEncoded);
    return args;
}

DownloadResult runDownload(const DownloadJob& job, const std::shared_ptr<DownloadTaskControl>& control,
                           const DownloadLaunchedCallback& launched, const DownloadProgressCallback& progress,
                           const DownloadRetryingCallback& retrying)
{
    try {
        const QString tool = requiredExecutable(QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp"));
        const QString ffmpeg = requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));
        if (control->isCancelled())
            throw CancellationError();

        const std::function<bool(const DownloadAttemptResult&)> producedFile = [](const DownloadAttemptResult& result) {
            return result.file.has_value();
        };
        // Until the result has been checked, what the steps wrote goes with a failure or a cancel.
        StepOutputs steps(job);
        auto removeSteps = qScopeGuard([&steps] { steps.removeWritten(); });
        DownloadAttemptResult produced;
        for (int repeat = 0;;) {
            const DownloadAttemptResult result = withSessionFallback(job.url, producedFile, [&](bool useSession) {
                DownloadAttemptResult attempt =
                    runDownloadAttempt(job, tool, ffmpeg, useSession, control, launched, progress, steps);
                if (!attempt.file) {
                    DownloadError error = userFacingError(attempt.message, job.url, useSession);
                    if (error.kind() == DownloadError::Kind::sessionRequired)
                        throw error;
                }
                return attempt;
            });
            if (result.file) {
                produced = result;
                break;
            }
            const DownloadError error = userFacingError(result.message, job.url, false);
            if (error.kind() == DownloadError::Kind::sessionRequired || !result.forbidden || repeat == 2 ||
                control->isCancelled())
                throw error;
            ++repeat;
            if (retrying)
                retrying(repeat);
            pause(std::chrono::seconds(repeat), control);
            if (control->isCancelled())
                throw CancellationError();
        }

        const QString file = *produced.file;
        // A result that no download produced was written by an ffmpeg step (merge, audio, remux): it must
        // read to the end its header gives.
        const bool writtenByFFmpeg = !produced.downloadedFiles.contains(file);
        const auto incomplete = [&]() {
            removeBrokenResult(file, job.destination, produced.started);
            // No step said why (its report could not be kept): on a disk left (nearly) full, that is why.
            const qint64 available = QStorageInfo(job.destination).bytesAvailable();
            return incompleteResultError(available >= 0 && available < nearlyFullBytes ? ENOSPC : EIO, job.destination);
        };
        DownloadedMedia media;
        media.file = file;
        try {
            media.info = ConversionService::inspect(file);
        } catch (const DownloadError&) {
            if (writtenByFFmpeg)
                throw incomplete();
            throw;
        }
        if (writtenByFFmpeg && media.info.duration && *media.info.duration > 0) {
            const std::optional<double> readable = DownloadedFileCheck::readableLength(ffmpeg, file, control);
            if (control->isCancelled())
                throw CancellationError();
            if (!readable || !DownloadedFileCheck::reachesHeaderLength(*readable, *media.info.duration))
                throw incomplete();
        }
        const bool hasExpectedStream =
            job.audioOnly ? media.info.audioCodec.has_value() : media.info.videoCodec.has_value();
        if (!hasExpectedStream)
            throw DownloadError::commandFailed(missingMediaText);
        media.requiresConversion = !job.audioOnly && !media.info.isPlayableVideo(file);
        // Whole: the result stays whatever happens next, then the sources it was made from go.
        removeSteps.dismiss();
        steps.forget();
        removeKeptSources(produced, file, job.destination);
        return DownloadResult::success(std::move(media));
    } catch (...) {
        return DownloadResult::failure(std::current_exception());
    }
}

void start(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control, QObject* receiver,
           DownloadLaunchedCallback launched, DownloadProgressCallback progress, DownloadRetryingCallback retrying,
           DownloadCompletedCallback completed)
{
    if (!control)
        control = std::make_shared<DownloadTaskControl>();
    // Made here, on the receiver's thread, while the receiver is certainly alive.
    const platform::MainThreadReporter mainThread(receiver);
    platform::WorkerPool::run([job, control, mainThread, launched = std::move(launched), progress = std::move(progress),
                               retrying = std::move(retrying), completed = std::move(completed)]() {
        const DownloadResult result = runDownload(
            job, control,
            [&](const std::shared_ptr<platform::ProcessHandle>& process) {
                if (launched)
                    mainThread.post([launched, process]() { launched(process); });
            },
            [&](const DownloadProgress& line) {
                if (progress)
                    mainThread.post([progress, line]() { progress(line); });
            },
            [&](int attempt) {
                if (retrying)
                    mainThread.post([retrying, attempt]() { retrying(attempt); });
            });
        if (completed)
            mainThread.post([completed, result]() { completed(result); });
    });
}

} // namespace YTDLPService
