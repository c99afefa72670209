/*
 * Lists the cleanup choices and gives the label of each one.
 */
#include "tools/AudioCleanup.h"

#include <array>

namespace {

// Indexed by the enum's value, so the order must match its declaration.
constexpr std::array<const char*, 3> kTitles{{"Normalize volume", "Boost quiet audio", "Reduce noise"}};

} // namespace

namespace audiocleanup {

const QList<AudioCleanup>& allCases()
{
    static const QList<AudioCleanup> all{AudioCleanup::normalize, AudioCleanup::boostQuiet, AudioCleanup::reduceNoise};
    return all;
}

QString title(AudioCleanup cleanup)
{
    return QString::fromUtf8(kTitles[size_t(cleanup)]);
}

} // namespace audiocleanup
