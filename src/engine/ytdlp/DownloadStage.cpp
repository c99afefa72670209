/*
 * Derives progress figures from the part's counters on each call and changes nothing, so the calls
 * need no order.
 */
#include "engine/ytdlp/DownloadStage.h"

#include <algorithm>

std::optional<double> DownloadStage::fraction() const
{
    if (finished)
        return 1.0;
    // A total of 0 still hides the estimate, so the fraction is then absent.
    const std::optional<qint64> size = total ? total : estimatedTotal;
    if (!size || *size <= 0)
        return std::nullopt;
    // Only finished yields 1: 1200 bytes of an estimated 1000 gives 0.999.
    return std::min(0.999, static_cast<double>(downloaded) / static_cast<double>(*size));
}

std::optional<DisplaySize> DownloadStage::displayedTotal() const
{
    if (total)
        return DisplaySize{*total, false};
    if (estimatedTotal)
        return DisplaySize{*estimatedTotal, true};
    return std::nullopt;
}

std::optional<qint64> DownloadStage::remainingBytes() const
{
    if (!total)
        return std::nullopt;
    return std::max<qint64>(0, *total - downloaded);
}

std::optional<DisplaySize> DownloadStage::displayedRemaining() const
{
    const std::optional<qint64> size = total ? total : estimatedTotal;
    if (!size)
        return std::nullopt;
    // 1200 bytes against an estimated 1000 leaves 0, not -200.
    return DisplaySize{std::max<qint64>(0, *size - downloaded), !total};
}
