#pragma once

#include <QList>
#include <QString>

#include <optional>

// The converter's seven targets, in the order the converter page lists them.
enum class ConversionPreset { mp4H264, mp4HEVC, movH264, mkvOriginal, webmVP9, mp3Audio, m4aAudio };

namespace ConversionPresets {

const QList<ConversionPreset>& allCases();

// The raw value equals the case name ("mp4H264" …); it is also the preset's identity.
QString rawValue(ConversionPreset preset);
// Exact match of a raw value; nothing otherwise.
std::optional<ConversionPreset> fromRawValue(const QString& raw);

QString title(ConversionPreset preset);         // "MP4 · H.264"
QString detail(ConversionPreset preset);        // "Best compatibility · recommended"
QString fileExtension(ConversionPreset preset); // "mp4"
QString fileSuffix(ConversionPreset preset);    // "H264": the output is "<name> - H264.mp4"
bool isAudioOnly(ConversionPreset preset);

} // namespace ConversionPresets
