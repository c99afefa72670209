#pragma once

// The converter's building blocks: stream checks, the ffmpeg argument list, the method texts and output
// naming. Used by ConversionService::convert; public for tests and benchmarks.

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "engine/ffmpeg/HardwareEncoder.h"

#include <QString>
#include <QStringList>

#include <optional>

// How the video stream is produced. copy is also used by the two audio presets, which drop the video.
enum class VideoStrategy { copy, hardwareH264, softwareH264, hardwareHEVC, softwareHEVC, softwareVP9 };

namespace ConversionService {

// Whether the streams described by info already satisfy preset (what a clone must hold and what every
// produced file is checked against). The audio presets need their audio codec; the video presets need
// their video form and accept a file without audio.
bool streamsMatch(const ConversionMediaInfo& info, ConversionPreset preset);

// Whether cloning the source gives a valid result: same extension (case-insensitive) and streamsMatch.
bool canClone(const QString& source, const ConversionMediaInfo& info, ConversionPreset preset);

// Throws DownloadError::commandFailed("The converted file did not match the selected format.") unless
// streamsMatch.
void validate(const ConversionMediaInfo& produced, ConversionPreset preset);

// The length in seconds the result of converting source into preset must reach: the source's length, or
// for the audio presets its sound's when ffprobe gives that. 0 when neither is known.
double plannedLength(const ConversionMediaInfo& source, ConversionPreset preset);

// Throws DownloadError::commandFailed, saying that the converted file came out shorter than the selected file,
// when produced falls short of plannedLength (ResultLength::fallsShort).
void checkLength(const ConversionMediaInfo& produced, const ConversionMediaInfo& source, ConversionPreset preset);

// The video strategy the preset asks for with this source (hardware before any fallback).
VideoStrategy videoStrategy(const ConversionMediaInfo& info, ConversionPreset preset);

// The software strategy that replaces a hardware one (the strategy itself otherwise).
VideoStrategy softwareFallback(VideoStrategy strategy);
bool isHardware(VideoStrategy strategy);

// Whether the source's audio can be copied into the preset (an absent codec does not match).
bool audioMatches(ConversionPreset preset, const std::optional<QString>& audioCodec);

// The bit rate in bits per second for a hardware encoder: a floor by height, or 1.5× (H.264) / 1.1×
// (HEVC) the source's overall rate when larger, at most 80,000,000.
qint64 targetBitRate(const ConversionMediaInfo& info, bool hevc);

// The text shown while ffmpeg runs: "Hardware encoding", "Fast software encoding", "Copying compatible
// streams", "Copying video · encoding audio" or "Fast audio encoding".
QString methodText(VideoStrategy strategy, ConversionPreset preset, const ConversionMediaInfo& info);

// The VideoToolbox-style encoder arguments used when no profile is given for a hardware strategy.
HardwareEncoderProfile defaultHardwareProfile();

// ffmpeg's arguments (without the program) for one run from source into output; both must be absolute
// paths. hardware gives the encoder of a hardware strategy (defaultHardwareProfile when absent).
QStringList ffmpegArguments(const QString& source, const ConversionMediaInfo& info, ConversionPreset preset,
                            VideoStrategy strategy, const QString& output,
                            const std::optional<HardwareEncoderProfile>& hardware = std::nullopt);

// The final output path in folder: "<source name> - <suffix>.<ext>", then "… 2", "… 3" and so on, the
// first name at which nothing exists. Only a check: the final move still refuses to replace.
QString uniqueOutput(const QString& source, ConversionPreset preset, const QString& folder);

} // namespace ConversionService
