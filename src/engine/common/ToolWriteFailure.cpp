#include "engine/common/ToolWriteFailure.h"

#include <QStringView>

#include <cerrno>

namespace ToolWriteFailure {

int inOutput(const QString& output)
{
    // The system's own words (both tools print strerror's text, yt-dlp with "[Errno 28]" before it).
    struct Cause {
        QLatin1StringView words;
        int number;
    };
    static const Cause causes[] = {
        {QLatin1StringView("No space left on device"), ENOSPC},
        {QLatin1StringView("Disk quota exceeded"), EDQUOT},
        {QLatin1StringView("Read-only file system"), EROFS},
    };
    qsizetype first = -1;
    int found = 0;
    for (const Cause& cause : causes) {
        const qsizetype at = output.indexOf(cause.words);
        if (at >= 0 && (first < 0 || at < first)) {
            first = at;
            found = cause.number;
        }
    }
    if (found != 0)
        return found;
    // ffmpeg's own lines for a result that was not written whole, whatever the cause.
    static const QLatin1StringView unnamed[] = {
        QLatin1StringView("Error writing trailer of"),
        QLatin1StringView("Error closing file"),
    };
    for (QLatin1StringView line : unnamed) {
        if (output.contains(line))
            return EIO;
    }
    return 0;
}

} // namespace ToolWriteFailure
