#pragma once

#include "tools/VideoToolRequest.h"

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

// The outcome of one tool run: the finished files in output order, or the error that ended it.
struct VideoToolResult {
    QStringList files;        // absolute paths in the destination folder, on success
    std::exception_ptr error; // DownloadError, CancellationError, a probe or file-system error

    bool succeeded() const { return !error; }
    bool isCancelled() const;
    // "Cancelled." for a cancelled run, the error's description for a failure, empty on success.
    QString message() const;
};

// Runs the ten video tools with ffmpeg. Stateless.
namespace VideoToolsService {

// An ffmpeg process has started: the caller keeps the latest to stop the run (process->terminate()).
// Called once per process in start order: once for most runs; twice for a two-pass compression (measure,
// then compress), a GIF (palette, then picture) and a hardware compression that is re-run in software.
using LaunchedCallback = std::function<void(const std::shared_ptr<platform::ProcessHandle>& process)>;
// fraction in 0 … 1 (absent: unknown), bytes written so far (absent: not reported).
using ProgressCallback = std::function<void(std::optional<double> fraction, std::optional<qint64> bytes)>;
using CompletedCallback = std::function<void(const VideoToolResult& result)>;

// Runs the request on the platform worker pool and returns at once. Every callback runs on the main
// thread, in the order of the events, while receiver lives (a released receiver drops them); completed
// runs once, after the final progress (1.0, absent).
//
// A destination folder that cannot be written (read-only, not ours) fails the run before any ffmpeg starts.
// ffmpeg reporting a write failure fails the run whatever its exit status, with the plain message naming the
// folder that holds the temporary folder; a move that finds the destination full names the destination.
//
// Stopping: terminate the process handed over by launched. The run then ends with a CancellationError
// and starts no further process (no second pass, no software re-run). A failed or stopped run leaves
// nothing in the destination folder and no temporary folder behind.
void run(const VideoToolRequest& request, QObject* receiver, LaunchedCallback launched, ProgressCallback progress,
         CompletedCallback completed);

// Moves outputs into destination as "<base> - <label>.<extension>" (then "… 2", "… 3" …), label
// being labelFor(index); base is the first input's name without its last extension. Never replaces a file.
// When a move fails, the files this call already moved are removed and the failure is thrown
// (std::runtime_error with the system's reason). move is the no-replace move; tests inject failures.
using MoveFunction = std::function<bool(const QString& source, const QString& destination, QString* error)>;
QStringList placeOutputs(const QStringList& outputs, const QString& firstInput,
                         const std::function<QString(int index)>& labelFor, const QString& extension,
                         const QString& destination, const MoveFunction& move);

} // namespace VideoToolsService
