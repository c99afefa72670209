/*
 * Works out what the size estimate says, as plain values without widgets. make() takes the probe,
 * the plan and the planner's message, settles on one kind and fills the fields that go with it.
 * For an estimate it sends the planned size through bounds() and then fileSize() to get the range
 * text. Nothing is kept between calls, so equal arguments give equal results.
 */
#include "views/tools/CompressionEstimate.h"

#include "engine/common/ByteText.h"

#include <cmath>
#include <limits>

namespace compressionestimate {

QString fileSize(qint64 bytes)
{
    // The shared size text writes "0 B" for nothing; the estimate says it in words, as file sizes do.
    return bytes == 0 ? QStringLiteral("Zero KB") : ByteText::size(bytes);
}

// With 1000 bytes and an uncertainty of 0.2 the pair is 800 and 1200.
std::pair<qint64, qint64> bounds(qint64 estimatedBytes, double uncertainty)
{
    const double estimate = static_cast<double>(estimatedBytes);
    // The planner keeps the estimate at most 2^62 and the spread at 0.1 or 0.2, so both fit; the clamp
    // only guards against a value out of that range.
    auto whole = [](double value) -> qint64 {
        // Written as a negated test so that NaN, which fails every comparison, also ends up as 0
        // instead of reaching the cast.
        if (!(value > 0))
            return 0;
        // As a double this literal is 2^63, one past the largest qint64; casting such a value
        // would be undefined behaviour.
        if (value >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        return static_cast<qint64>(value);
    };
    return {whole(estimate * (1.0 - uncertainty)), whole(estimate * (1.0 + uncertainty))};
}

CompressionEstimate make(const std::optional<ConversionMediaInfo>& info, const std::optional<CompressionPlan>& plan,
                         const std::optional<QString>& planMessage, const QString& probeError)
{
    CompressionEstimate result;
    // The probe is decided first: without it neither a plan nor a planner's message is looked at.
    if (!info) {
        if (!probeError.isEmpty()) {
            result.kind = CompressionEstimate::Kind::probeFailed;
            result.message = probeError;
        }
        return result;
    }
    result.original = fileSize(info->fileSize);
    // A plan without an estimated size falls through to the planner's message, or to the wait for
    // the duration.
    if (plan && plan->estimatedBytes) {
        result.kind = CompressionEstimate::Kind::estimate;
        const qint64 estimate = *plan->estimatedBytes;
        const auto [low, high] = bounds(estimate, plan->uncertainty);
        result.range = fileSize(low) + QChar(0x2013) + fileSize(high);
        // The planned size itself is compared, not the bounds, so the upper end of the range may
        // exceed the source even when a saving is shown.
        if (estimate < info->fileSize) {
            const double saved = (1.0 - static_cast<double>(estimate) / static_cast<double>(info->fileSize)) * 100.0;
            // Cut, not rounded: 1000 bytes from a source of 3000 saves 66.67 and reads 66%.
            result.savings = QStringLiteral("About %1% less space at the estimate midpoint")
                                 .arg(static_cast<long long>(std::trunc(saved)));
        } else {
            result.savings = QStringLiteral("This video may already be compact. The output could be larger.");
        }
        result.hevcNote = info->videoCodec == QLatin1String("hevc") && !plan->usesHEVC;
        result.qualityWarning = plan->qualityWarning;
        return result;
    }
    if (planMessage) {
        result.kind = CompressionEstimate::Kind::planMessage;
        result.message = *planMessage;
        return result;
    }
    result.kind = CompressionEstimate::Kind::waitingForDuration;
    return result;
}

} // namespace compressionestimate
