#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "tools/CompressionPlan.h"

#include <QString>

#include <optional>
#include <utility>

// What the size estimate of the compress tool says, worked out from the first input's probe, the plan
// and the planner's message.
struct CompressionEstimate {
    enum class Kind {
        noVideo,           // no probe of the current first input: ask to choose a video
        probeFailed,       // the probe of the current first input failed: its message instead
        estimate,          // the size row and the estimate block
        planMessage,       // the size row and the planner's message
        waitingForDuration // the size row and the wait-for-duration caption
    };
    Kind kind = Kind::noVideo;
    QString original;      // the source's size
    QString range;         // "low–high"
    QString savings;       // "About N% less space…" or the compact-video caption
    bool hevcNote = false; // an HEVC source is turned into H.264
    bool qualityWarning = false;
    QString message; // the planner's message (planMessage) or the probe's (probeFailed)

    bool operator==(const CompressionEstimate&) const = default;
};

namespace compressionestimate {

// A file-size text; zero reads "Zero KB".
QString fileSize(qint64 bytes);
// The estimate's bounds, estimated × (1 ∓ uncertainty), each cut to whole bytes.
std::pair<qint64, qint64> bounds(qint64 estimatedBytes, double uncertainty);
// probeError: why the probe of the first input failed, empty when it did not.
CompressionEstimate make(const std::optional<ConversionMediaInfo>& info, const std::optional<CompressionPlan>& plan,
                         const std::optional<QString>& planMessage, const QString& probeError = {});

} // namespace compressionestimate
