#pragma once

#include <QString>

// Write failures that ffmpeg and yt-dlp report in their output even when they exit 0 (ffmpeg 5.1 exits 0
// after "Error writing trailer of …: No space left on device").
namespace ToolWriteFailure {

// The errno of the first write failure the output reports: ENOSPC ("No space left on device"), EDQUOT
// ("Disk quota exceeded"), EROFS ("Read-only file system"), or EIO for a failed trailer or close whose cause the output
// does not name; 0 when it reports none.
int inOutput(const QString& output);

} // namespace ToolWriteFailure
