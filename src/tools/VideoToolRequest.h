#pragma once

#include "tools/CompressionOptions.h"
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
    QString trimMode = QStringLiteral("Trim clip"); // "Trim clip", "Split at markers", "Split into parts"
    double start = 0;                               // seconds
    double end = 0;                                 // seconds
    double segmentLength = 60;                      // seconds, "Split into parts"
    QString canvas = QStringLiteral("1920 × 1080");
    QString subtitleMode = QStringLiteral("Selectable captions"); // or "Burn into video"
    QString cleanup = QStringLiteral("Normalize volume");         // "Boost quiet audio", "Reduce noise"
    int gifWidth = 480;
    int gifFPS = 15;
    double cropX = 0.5;    // 0 flush left … 1 flush right
    double cropY = 0.5;    // 0 flush top … 1 flush bottom
    double cropZoom = 1.0; // 1 … 4
    QList<double> splitTimes;

    bool operator==(const VideoToolRequest&) const = default;
};
