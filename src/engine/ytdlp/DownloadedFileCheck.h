#pragma once

#include "engine/ytdlp/DownloadTaskControl.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Whether the file a download produced is whole. yt-dlp runs ffmpeg for its merge and audio steps and
// discards ffmpeg's messages when it exits 0, which ffmpeg 5.1 does even after "Error writing trailer of
// …: No space left on device": the truncated result is then moved under its final name as if done. The
// download therefore has ffmpeg write its error lines into report files of its own (FFREPORT) and reads
// them, and measures how far a file that ffmpeg wrote can be read.
namespace DownloadedFileCheck {

// The FFREPORT value that makes every ffmpeg and ffprobe run started with it write its error lines into a
// report file in folder (one file per program and second).
QString reportSetting(const QString& folder);

// A write failure that ffmpeg reported in the report files of folder.
struct ReportedWriteFailure {
    int errorNumber = 0; // ENOSPC, EDQUOT, EROFS, or EIO when the cause is not named; 0: none reported
    QStringList files;   // the output files that ffmpeg named in its failure lines (absolute paths)
};
ReportedWriteFailure reportedWriteFailure(const QString& folder);

// How far ffmpeg can read the packets of the file at path (a stream copy to nowhere, nothing decoded), in
// seconds; absent when ffmpeg cannot read the file at all. Blocks; stops early when control is cancelled.
std::optional<double> readableLength(const QString& ffmpeg, const QString& path,
                                     const std::shared_ptr<DownloadTaskControl>& control);

// Whether a readable length reaches the length the file's header gives. The last packet starts about one
// frame before the end, so half a second of slack is allowed.
bool reachesHeaderLength(double readable, double header);

} // namespace DownloadedFileCheck
