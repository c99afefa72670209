#include "engine/ytdlp/DownloadRunner.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "engine/ytdlp/ProgressLines.h"
#include "engine/ytdlp/SessionFallback.h"
#include "engine/ytdlp/YouTubeErrors.h"
#include "platform/MainThread.h"
#include "platform/MainThreadReporter.h"
#include "platform/ProcessHandle.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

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

// The outcome of one attempt that ran to its end.
struct DownloadAttemptResult {
    std::optional<QString> file; // the produced file
    bool forbidden = false;      // some output line reported an HTTP 403 refusal
    QString message;             // what to show when there is no file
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
                                         const DownloadProgressCallback& progress)
{
    if (control->isCancelled())
        throw CancellationError();

    YouTubeSessionContext session = YouTubeSessionContext::make(job.url, useSession);
    const auto cleanUp = qScopeGuard([&session]() { session.cleanUp(); });

    platform::ProcessOptions options;
    options.program = tool;
    options.arguments = downloadArguments(job, ffmpeg, useSession, session.arguments, javascriptRuntimeArguments(tool));
    options.environment = toolEnvironment().toStringList();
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
            return {std::nullopt, reader.fragmentFailure() == FragmentFailure::forbidden, reader.failureMessage()};
        }
        return {std::nullopt, reader.isForbidden(), reader.failureMessage()};
    }
    if (reader.resultPath() && QFileInfo::exists(*reader.resultPath()))
        return {QFileInfo(*reader.resultPath()).absoluteFilePath(), false, QString()};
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
        QString file;
        for (int repeat = 0;;) {
            const DownloadAttemptResult result = withSessionFallback(job.url, producedFile, [&](bool useSession) {
                DownloadAttemptResult attempt =
                    runDownloadAttempt(job, tool, ffmpeg, useSession, control, launched, progress);
                if (!attempt.file) {
                    DownloadError error = userFacingError(attempt.message, job.url, useSession);
                    if (error.kind() == DownloadError::Kind::sessionRequired)
                        throw error;
                }
                return attempt;
            });
            if (result.file) {
                file = *result.file;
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

        DownloadedMedia media;
        media.file = file;
        media.info = ConversionService::inspect(file);
        const bool hasExpectedStream =
            job.audioOnly ? media.info.audioCodec.has_value() : media.info.videoCodec.has_value();
        if (!hasExpectedStream)
            throw DownloadError::commandFailed(missingMediaText);
        media.requiresConversion = !job.audioOnly && !media.info.isPlayableVideo(file);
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
