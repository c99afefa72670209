/*
 * Supplies the trim mode order and labels, and the tolerance used when a time is compared with the
 * clip's end.
 */
#include "tools/TrimOptions.h"

#include <array>

namespace {

constexpr std::array<const char*, 3> kTitles{{"Trim clip", "Split at markers", "Split into parts"}};

} // namespace

namespace trimmode {

const QList<TrimMode>& allCases()
{
    static const QList<TrimMode> all{TrimMode::trimClip, TrimMode::splitAtMarkers, TrimMode::splitIntoParts};
    return all;
}

QString title(TrimMode mode)
{
    // The mode is the index, so kTitles must keep the enum's order.
    return QString::fromUtf8(kTitles[size_t(mode)]);
}

} // namespace trimmode

namespace cliprange {

bool isPastEnd(double seconds, double duration)
{
    // For a 10 second clip, 10.05 is still inside and 10.2 is past the end.
    return duration > 0 && seconds > duration + 0.1;
}

} // namespace cliprange
