#pragma once

#include <QString>
#include <QStringList>

// The one line of a failed ffmpeg run worth showing, shared by the video tools and the editor.
namespace FFmpegFailureText {

// From ffmpeg's last message lines (oldest first), each without its "[name @ 0x…] " prefix and trimmed:
// 1. the last line that names what could not be read: it contains "Unable to open", "No such file",
//    "Invalid data found" or "not found" (any case), or one of inputPaths. ffmpeg's wrappers that only
//    repeat an earlier line's error code ("Failed to inject frame into filter network: …", "Error while
//    decoding stream …") count only when no other line qualifies;
// 2. else the last line that is not one of ffmpeg's generic closing lines ("Conversion failed!",
//    "Nothing was written into output file …", "Exiting normally …");
// 3. else the last generic closing line; fallback when ffmpeg said nothing.
QString meaningfulLine(const QStringList& lines, const QStringList& inputPaths, const QString& fallback);

} // namespace FFmpegFailureText
