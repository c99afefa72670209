/*
 * Keeps the fixed texts of the tools in one table and hands them out as strings. The enum value is
 * the row index, so lookups need no search; only the way back from a title walks the tools in
 * order. The enum, the table and the list in allCases must therefore change together.
 */
#include "tools/VideoTool.h"

#include <array>

namespace {

struct ToolText {
    const char* title;
    const char* symbol;
    const char* summary;
    const char* suffix;
};

// Rows follow the order of the VideoTool enum. A row inserted elsewhere shifts the texts of the
// tools after it, and a missing row still compiles, leaving null pointers in the last one.
constexpr std::array<ToolText, 10> kTools{{
    {"Compress Video", "arrow.down.right.and.arrow.up.left",
     "Make a smaller video with control over speed, size, and quality.", "Compressed"},
    {"Change Speed", "speedometer", "Speed up or slow down video and audio together.", "Speed"},
    {"Remove Audio", "speaker.slash", "Remove the soundtrack without re-encoding video.", "Muted"},
    {"Replace Audio", "music.note", "Swap the soundtrack and keep the full video.", "New Audio"},
    {"Trim & Split", "scissors", "Cut a clip or divide it into equal parts.", "Trimmed"},
    {"Crop & Resize", "crop.rotate", "Frame your video and choose an output size.", "Resized"},
    {"Merge Videos", "square.on.square", "Join videos in your chosen order.", "Merged"},
    {"Add Subtitles", "captions.bubble", "Add selectable captions or burn them into the picture.", "Subtitled"},
    {"Audio Cleanup", "waveform", "Normalize, boost, or reduce noise in the soundtrack.", "Clean Audio"},
    {"GIF Maker", "sparkles.tv", "Create a short animated GIF from a video clip.", "GIF"},
}};

const ToolText& text(VideoTool tool)
{
    return kTools[static_cast<size_t>(tool)];
}

} // namespace

namespace videotool {

const QList<VideoTool>& allCases()
{
    // A tool left out of this list cannot be found by fromRawValue, even when it has a row in the
    // table.
    static const QList<VideoTool> all{
        VideoTool::compress,   VideoTool::speed, VideoTool::removeAudio, VideoTool::replaceAudio, VideoTool::trimSplit,
        VideoTool::cropResize, VideoTool::merge, VideoTool::subtitles,   VideoTool::cleanup,      VideoTool::gif};
    return all;
}

QString rawValue(VideoTool tool)
{
    // The title doubles as the identifier, so rewording it in the table also changes which text
    // fromRawValue accepts.
    return QString::fromUtf8(text(tool).title);
}

QString symbol(VideoTool tool)
{
    return QString::fromUtf8(text(tool).symbol);
}

QString summary(VideoTool tool)
{
    return QString::fromUtf8(text(tool).summary);
}

QString suffix(VideoTool tool)
{
    return QString::fromUtf8(text(tool).suffix);
}

std::optional<VideoTool> fromRawValue(const QString& value)
{
    // The first match wins, so titles must stay distinct. "GIF Maker" gives gif, while "gif maker"
    // or an empty text gives nothing.
    for (VideoTool tool : allCases()) {
        if (rawValue(tool) == value)
            return tool;
    }
    return std::nullopt;
}

} // namespace videotool
