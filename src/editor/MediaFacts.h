#pragma once

#include <QByteArray>
#include <QSize>

#include <optional>

// What the editor needs to know of one local media file, read from ffprobe: its first video stream's
// stored size, rotation, frame rate and length, whether it has sound, and the container's length. A plain
// value that may pass between threads.
struct MediaFacts {
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0; // first video stream, as stored (before rotation)
    int height = 0;
    int rotation = 0;                    // display rotation in degrees, normalised to 0, 90, 180 or 270
    std::optional<double> frameRate;     // frames per second of the first video stream
    std::optional<double> videoDuration; // seconds, the first video stream's own length
    std::optional<double> duration;      // seconds, the container's length

    // The picture as shown: width and height swapped for a quarter turn. Empty without a video size.
    QSize displaySize() const;
    // The video stream's length, else the container's; absent when neither is known.
    std::optional<double> videoLength() const;

    // Reads ffprobe's JSON report (the entries EditorMediaService::probe asks for). Throws
    // std::runtime_error when it is not JSON or lists no streams.
    static MediaFacts fromProbeReport(const QByteArray& json);

    bool operator==(const MediaFacts&) const = default;
};
