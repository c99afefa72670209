#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionPreset.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace platform {
class ProcessHandle;
}

// The outcome of one conversion: the finished file, or the error that ended it.
struct ConversionResult {
    std::optional<QString> file; // absolute path of the finished file on success
    std::exception_ptr error;    // set on failure: DownloadError, CancellationError or a system error

    static ConversionResult success(const QString& file);
    static ConversionResult failure(std::exception_ptr error);

    bool succeeded() const { return file.has_value(); }
    // The run ended because it was cancelled (the caller shows no error for it).
    bool isCancelled() const;
    // The text to show for a failure; empty on success.
    QString errorDescription() const;
};

// Inspection and conversion of local media files. Stateless: every function stands on its own and may run
// on several threads at once.
namespace ConversionService {

// Runs ffprobe on the file at path and reads its report. Blocks until ffprobe ends: call it on a worker
// thread (platform::WorkerPool), never on the main thread. Throws:
// - DownloadError::commandFailed("The selected file could not be found.") when nothing exists at path
//   (checked before ffprobe is looked up);
// - DownloadError::missingTool("ffprobe") when ffprobe cannot be found;
// - platform::ProcessStartError when ffprobe cannot be started;
// - DownloadError::commandFailed("This file does not contain readable media.") when ffprobe fails or
//   reports no streams;
// - std::runtime_error when the report is not JSON or the file's size cannot be read.
ConversionMediaInfo inspect(const QString& path);

// The text to show for a failure carried in an exception_ptr (DownloadError's description, the
// message of any other std::exception); empty for a null pointer.
QString describeError(const std::exception_ptr& error);

// An ffmpeg run has started: the caller keeps the process to cancel it (process->terminate()) and shows
// the method text ("Copying compatible streams", "Fast software encoding" …). Called once per run, twice
// when a hardware run fails and the software run follows, never on the clone road.
using LaunchedCallback =
    std::function<void(const std::shared_ptr<platform::ProcessHandle>& process, const QString& method)>;
// fraction in 0…1 (absent when unknown), bytes written so far (absent when unknown).
using ProgressCallback = std::function<void(std::optional<double> fraction, std::optional<qint64> bytes)>;
using CompletedCallback = std::function<void(const ConversionResult& result)>;

// Converts the file at source into preset, writing a new uniquely named file into the destination folder
// (created with its parents when missing). Returns at once; the work runs on the platform worker pool.
// Every callback runs on the main thread, in the order the events happen, and only while receiver is
// alive (a released receiver drops them). completed runs exactly once (unless receiver is gone).
//
// Cancelling: terminate the process received through launched (also when launched arrives after the
// user cancelled). completed then gets a CancellationError; no hardware-to-software fallback follows and
// nothing is left in the destination folder. A terminate() that reaches a process of this conversion
// after it ended (between a failed hardware run and the software run, or while the result is checked)
// still ends the conversion as cancelled. The clone road starts no process and cannot be cancelled.
// ffmpeg reporting a write failure (a full or read-only disk) fails the conversion whatever its exit status,
// with the plain message naming the destination folder, and no hardware-to-software fallback follows.
// The source file is never modified; an existing file is never replaced (when a file appears at the
// chosen output name during the run, the conversion fails and leaves that file alone).
void convert(const QString& source, ConversionPreset preset, const QString& destination, QObject* receiver,
             LaunchedCallback launched, ProgressCallback progress, CompletedCallback completed);

} // namespace ConversionService
