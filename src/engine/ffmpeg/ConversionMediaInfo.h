#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What ffprobe reports about one local media file: its container, its first video and first audio
// stream, duration, size and bit rates for the converter and the tools; for playback (the editor) its
// first moving picture, with rotation and frame rate. Built by MediaProbe::read (ConversionService::inspect,
// EditorMediaService::probe); an immutable value that may be passed between threads freely.
struct ConversionMediaInfo {
    QStringList containerFormats;      // "format_name" split at ",", e.g. mov, mp4, m4a, 3gp, 3g2, mj2
    std::optional<QString> videoCodec; // first video stream (cover art counts as video)
    std::optional<QString> pixelFormat;
    std::optional<QString> audioCodec;   // first audio stream
    std::optional<double> duration;      // seconds
    std::optional<double> audioDuration; // seconds, the first audio stream's own length
    std::optional<int> width;
    std::optional<int> height;
    std::optional<qint64> bitRate;      // whole file, bits per second
    std::optional<qint64> audioBitRate; // first audio stream, bits per second
    qint64 fileSize = 0;                // bytes, from the file system

    // For playback: whether any audio stream is there, and the first video stream that is a moving
    // picture (cover art is skipped). Fields ffprobe leaves out stay at their defaults, so the player's
    // own values can stand in for them.
    bool hasAudio = false;
    bool hasPicture = false;
    int pictureWidth = 0; // as stored (before rotation)
    int pictureHeight = 0;
    int rotation = 0;                      // display rotation in degrees, normalised to 0, 90, 180 or 270
    std::optional<double> frameRate;       // frames per second
    std::optional<double> pictureDuration; // seconds, the picture stream's own length

    // The picture as shown: width and height swapped for a quarter turn. Empty without a picture size.
    QSize displaySize() const;
    // The picture stream's length, else the container's when positive; absent when neither is known.
    std::optional<double> videoLength() const;

    // H.264 in 8-bit 4:2:0 ("yuv420p" or "yuvj420p"): can be copied into an H.264 preset.
    bool compatibleH264() const;
    // HEVC in "yuv420p" or "yuv420p10le": can be copied into the HEVC preset.
    bool compatibleHEVC() const;

    // Whether any player can play the file at path (the same file this record describes) without a
    // conversion: an .mp4, .m4v or .mov in the QuickTime family with compatible H.264 or HEVC video and
    // AAC, MP3 or ALAC audio (16/24-bit PCM too in .mov), or no audio at all.
    bool isPlayableVideo(const QString& path) const;

    // Reads ffprobe's JSON report (the entries MediaProbe::read asks for). fileSize is left at 0.
    // Throws DownloadError::commandFailed("This file does not contain readable media.") when the report
    // has no usable streams, and std::runtime_error with the parser's text when it is not JSON.
    static ConversionMediaInfo fromProbeReport(const QByteArray& json);

    bool operator==(const ConversionMediaInfo&) const = default;
};
