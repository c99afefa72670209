#pragma once

#include "engine/common/DisplaySize.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// One downloadable video quality of an analysed link.
struct VideoFormat {
    QString id;              // yt-dlp's format_id; the record's identity
    int height = 0;          // always > 0
    QString sourceExtension; // yt-dlp's "ext", "video" when it reports none
    std::optional<double> fps;
    std::optional<qint64> exactBytes;
    std::optional<qint64> estimatedBytes;
    std::optional<qint64> exactAudioBytes;
    std::optional<qint64> estimatedAudioBytes;
    std::optional<QString> audioFormatID; // audio downloaded with this format; absent when it has its own
    bool hasAudio = false;
    QString videoCodec;
    bool directMP4 = false;

    // The container the download produces: "mp4", "mkv" or the source extension.
    QString outputExtension() const;
    // "1080p · MP4 · 60 fps"
    QString label() const;
    // The size of what the download fetches (video plus paired audio); absent when unknown.
    std::optional<DisplaySize> displayedSourceSize() const;

    bool operator==(const VideoFormat&) const = default;
};

size_t qHash(const VideoFormat& format, size_t seed = 0);
