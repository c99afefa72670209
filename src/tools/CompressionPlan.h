#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "tools/CompressionOptions.h"

#include <QString>

#include <optional>

// What one compression will do: bit rates, the expected size, the encoder and container and the switches
// the command line follows. Made by a pure function of the source's probe and the options.
struct CompressionPlan {
    qint64 videoBitRate = 0;              // bits per second, at least 150000
    qint64 audioBitRate = 0;              // 0 when audio is removed; the source rate when copied
    std::optional<qint64> estimatedBytes; // absent when the probe reports no duration
    double uncertainty = 0.2;             // relative spread of the estimate: 0.1 or 0.2
    std::optional<int> heightLimit;       // the chosen resolution's lines (shorter side); absent for "Original"
    bool usesHardware = false;            // try the hardware encoder first
    bool usesTwoPass = false;
    bool copiesAudio = false;
    bool removesAudio = false;
    bool usesHEVC = false;
    CompressionEncoder encoder = CompressionEncoder::h264;
    QString outputExtension;
    QString audioEncoder;           // "aac", "libmp3lame" or "libopus"
    bool supportsFastStart = false; // mp4, m4v, mov
    bool qualityWarning = false;    // a target size leaves less than the resolution needs

    bool operator==(const CompressionPlan&) const = default;

    // Throws DownloadError::commandFailed with one of the five planning messages.
    static CompressionPlan make(const ConversionMediaInfo& info, const CompressionOptions& options);

    // The side of the source picture that a resolution limit bounds: the shorter one, so a portrait
    // picture (stored upright or turned by its rotation) is limited like a landscape one. The height when
    // the probe reports no usable width; absent when it reports no height.
    static std::optional<int> limitedSide(const ConversionMediaInfo& info);
};
