#pragma once

#include "tools/AudioCleanup.h"
#include "tools/CompressionOptions.h"
#include "tools/CropOptions.h"
#include "tools/GifOptions.h"
#include "tools/SubtitleMode.h"
#include "tools/TrimOptions.h"
#include "tools/VideoTool.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Everything one tool run needs, frozen when the user starts it. A plain value: later edits of the page
// never reach a run in progress. Paths are file-system paths; the service makes them absolute.
struct VideoToolRequest {
    VideoTool tool = VideoTool::compress;
    QStringList inputs;               // in the user's order; merge joins all, the other tools use the first
    std::optional<QString> secondary; // the new soundtrack (replaceAudio) or the subtitle file (subtitles)
    QString destination;              // folder for the finished files; created when missing
    CompressionOptions compression;   // read by compress only
    double speed = 1.0;               // 0.25 … 4
    double start = 0;                 // seconds: the range of trimClip and the GIF
    double end = 0;                   // seconds
    TrimOptions trim;
    CropOptions crop;
    SubtitleMode subtitleMode = SubtitleMode::selectable;
    AudioCleanup cleanup = AudioCleanup::normalize;
    GifOptions gif;

    bool operator==(const VideoToolRequest&) const = default;
};
