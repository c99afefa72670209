#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "tools/VideoToolContext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The ffmpeg runs of one tool run, every list complete (the fixed head, the tool's arguments and the
// output path). The runner starts them in this order:
//  - paletteRun, then mainRun (GIF: the palette is made in a run of its own);
//  - firstPassRun, then mainRun (two-pass compression); when that fails and onePassRun is set (MPEG-4,
//    which refuses very low two-pass rates), onePassRun replaces it;
//  - mainRun, and softwareRun when the hardware mainRun fails;
//  - mainRun alone otherwise.
struct VideoToolCommand {
    QStringList mainRun;
    std::optional<QStringList> firstPassRun;
    std::optional<QStringList> onePassRun;
    std::optional<QStringList> softwareRun;
    std::optional<QStringList> paletteRun;
    QString outputExtension;
    QString outputLocation;  // the single result, or the part pattern when segmenting
    double expectedDuration; // seconds; 0 or less: unknown
    // Seconds the result (all parts together) must reach: the kept streams' length of the source, the range,
    // the length after a speed change, the merged clips' lengths. 0 or less: not known, not checked.
    double plannedLength = 0;
    bool segmenting = false;
    // Burned-in captions: the subtitle file is copied here before the runs, so the filter reads a name
    // of our own making inside the private folder.
    std::optional<QString> captionsCopy;
};

namespace VideoToolCommands {

// The nine arguments every ffmpeg run begins with.
QStringList baseArguments();

// "mp4" for H.264, HEVC, AV1 and MPEG-4 video, else "mkv": the container of the tools that copy video.
QString copyContainer(const ConversionMediaInfo& info);

// The tool's runs. Pure: touches no file. Throws DownloadError::commandFailed with the tool's messages
// (planning, speed range, split markers).
VideoToolCommand build(const VideoToolContext& context);

// "atempo" filters that together change the tempo by speed (each within 0.5 … 2).
QString tempoChain(double speed);

// A value for an option inside a filter description: escaped for the option value, then for the graph.
QString filterValue(const QString& text);

} // namespace VideoToolCommands
