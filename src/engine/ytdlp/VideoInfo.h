#pragma once

#include "engine/ytdlp/SubtitleTrack.h"
#include "engine/ytdlp/VideoFormat.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The result of one link analysis.
struct VideoInfo {
    QString title; // "Untitled video" when none was found
    QString site;  // extractor name, else the link's host, else "Website"
    std::optional<QUrl> thumbnailURL;
    std::optional<double> duration;      // seconds
    QList<VideoFormat> formats;          // best-scoring format per height, heights descending
    QList<SubtitleTrack> subtitleTracks; // manual before automatic, each group by display name
    QList<VideoFormat> recipeFormats;    // every video format: height desc, score desc, id asc

    bool operator==(const VideoInfo&) const = default;
};
