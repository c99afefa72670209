#pragma once

#include <QList>
#include <QString>

// The treatment of the audio cleanup tool.
enum class AudioCleanup { normalize, boostQuiet, reduceNoise };

namespace audiocleanup {
const QList<AudioCleanup>& allCases();
QString title(AudioCleanup cleanup); // "Normalize volume", "Boost quiet audio", "Reduce noise"
} // namespace audiocleanup
