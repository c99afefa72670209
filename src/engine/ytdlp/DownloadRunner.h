#pragma once

#include "engine/ytdlp/DownloadJob.h"
#include "engine/ytdlp/DownloadProgress.h"
#include "engine/ytdlp/DownloadTaskControl.h"
#include "engine/ytdlp/DownloadedMedia.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace platform {
class ProcessHandle;
}

// The outcome of one download: the finished media, or the error that ended it.
struct DownloadResult {
    std::optional<DownloadedMedia> media; // set on success
    // Set on failure: a CancellationError (the user cancelled), a DownloadError (the engine's checks, the
    // classified tool failure, the sign-in errors) or a system error (platform::ProcessStartError,
    // std::runtime_error) passed on unchanged.
    std::exception_ptr error;

    static DownloadResult success(DownloadedMedia media);
    static DownloadResult failure(std::exception_ptr error);

    bool succeeded() const { return media.has_value(); }
    bool isCancelled() const;
    // The text to show for a failure (DownloadError's description, else what()); empty on success and for
    // a cancellation.
    QString errorDescription() const;
    // The failure asks for the YouTube sign-in settings (a DownloadError::sessionRequired).
    bool needsSessionSettings() const;
};

namespace YTDLPService {

// yt-dlp was started for an attempt (once per attempt). The owner keeps the process to cancel it.
using DownloadLaunchedCallback = std::function<void(const std::shared_ptr<platform::ProcessHandle>& process)>;
// One accepted progress line of a part of the job; fold it with DownloadJob::recordDownload.
using DownloadProgressCallback = std::function<void(const DownloadProgress& progress)>;
// Before the n-th repeat (1 or 2) after an HTTP 403 refusal; call DownloadJob::markRetrying(n).
using DownloadRetryingCallback = std::function<void(int attempt)>;
// Exactly once, last.
using DownloadCompletedCallback = std::function<void(const DownloadResult& result)>;

// Downloads one job: tool lookup, yt-dlp attempts (the plain one, at most two repeats after an HTTP 403
// refusal, each with at most one repeat with the YouTube sign-in), the size limit, and an ffprobe check of
// the finished file. Returns at once; the work runs on platform::WorkerPool with its own copy of the job.
//
// The callbacks run on the main thread in the order the worker reports them, and only while receiver is
// alive: once receiver is destroyed, everything still to come is dropped. With a null receiver they are
// always delivered (a QCoreApplication must exist).
//
// Cancelling is the owner's: control->cancel(), then terminate the process last received through
// launched (ProcessHandle::terminate stops yt-dlp's whole process group, its ffmpeg too). When launched
// arrives for a job that is already cancelled, terminate that process too. The download then completes
// with a CancellationError. The runner also stops a process itself when it sees the control cancelled
// while output is still arriving.
void start(const DownloadJob& job, std::shared_ptr<DownloadTaskControl> control, QObject* receiver,
           DownloadLaunchedCallback launched, DownloadProgressCallback progress, DownloadRetryingCallback retrying,
           DownloadCompletedCallback completed);

// The same download on the calling thread (it blocks for the whole run), with the callbacks called on
// that thread. Used by start() and by tests; never call it on the main thread.
DownloadResult runDownload(const DownloadJob& job, const std::shared_ptr<DownloadTaskControl>& control,
                           const DownloadLaunchedCallback& launched, const DownloadProgressCallback& progress,
                           const DownloadRetryingCallback& retrying);

// The yt-dlp command line of one download attempt (without the program). ffmpegPath is the ffmpeg file;
// sessionArguments and javascriptRuntime are added as given; "--verbose" when useSession. The link comes
// last, after "--", so that it is never read as an option.
QStringList downloadArguments(const DownloadJob& job, const QString& ffmpegPath, bool useSession,
                              const QStringList& sessionArguments, const QStringList& javascriptRuntime);

// "^" + code with every regular-expression character escaped + "$": the "--sub-langs" value of one track.
QString subtitleLanguagePattern(const QString& code);

// The files that yt-dlp's steps after a download of job may write besides the downloaded files: the merge's
// result and its ".temp" file, the extracted MP3, the remuxed file, the ".temp" file of a fix-up of a part,
// and the SRT of each converted caption. stepFiles are the files the steps start from
// (DownloadOutputReader::stepFiles), partFiles the job's downloaded parts, downloadedFiles every file that
// was downloaded; all absolute. A downloaded file is never among them.
QStringList stepOutputs(const DownloadJob& job, const QStringList& stepFiles, const QStringList& partFiles,
                        const QStringList& downloadedFiles);

} // namespace YTDLPService
