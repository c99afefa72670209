#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"

#include <QString>

// The result of a finished download: the file, what ffprobe found in it, and whether it must be
// converted before any player can open it.
struct DownloadedMedia {
    QString file;                    // absolute path of the downloaded file
    ConversionMediaInfo info;        // ffprobe's description of the file
    bool requiresConversion = false; // not natively playable; never true for an audio-only download

    bool operator==(const DownloadedMedia&) const = default;
};
