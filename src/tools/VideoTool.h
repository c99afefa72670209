#pragma once

#include <QList>
#include <QString>

#include <optional>

// The ten video tools, in sidebar order.
enum class VideoTool {
    compress,
    speed,
    removeAudio,
    replaceAudio,
    trimSplit,
    cropResize,
    merge,
    subtitles,
    cleanup,
    gif
};

namespace videotool {

// The ten tools in sidebar order.
const QList<VideoTool>& allCases();
// The display title, which is also the raw value and the identifier ("Compress Video" ... "GIF Maker").
QString rawValue(VideoTool tool);
inline QString id(VideoTool tool)
{
    return rawValue(tool);
}
inline QString title(VideoTool tool)
{
    return rawValue(tool);
}
// The system symbol name shown as the tool's icon.
QString symbol(VideoTool tool);
QString summary(VideoTool tool);
// The label used in output file names ("Compressed", "Speed", ...).
QString suffix(VideoTool tool);
// The tool for an exact, case-sensitive title; none for any other text.
std::optional<VideoTool> fromRawValue(const QString& rawValue);

} // namespace videotool

inline size_t qHash(VideoTool tool, size_t seed = 0)
{
    return ::qHash(static_cast<int>(tool), seed);
}
