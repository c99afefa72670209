#pragma once

// The converter's building blocks: stream checks, the ffmpeg argument list, the method texts, output
// naming and the progress reader. Used by ConversionService::convert; public for tests and benchmarks.

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/ConversionPreset.h"
#include "engine/ffmpeg/HardwareEncoder.h"

#include <QByteArray>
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

// One progress report posted while ffmpeg runs.
struct ConversionProgressUpdate {
    std::optional<double> fraction;
    std::optional<qint64> bytes;
    bool operator==(const ConversionProgressUpdate&) const = default;
};

// Reads ffmpeg's "-progress pipe:1" lines merged with its error lines. Shared by the converter and the
// video tools. The reader hands over every line, the last one too when it has no line feed.
class ConversionProgressParser {
public:
    explicit ConversionProgressParser(std::optional<double> duration, int keptMessages = 8);

    // One line without its line feed. Returns the report to post for an "out_time=" line (a time before
    // the start gives 0, never more than 0.99); keeps "total_size=" as the byte count and lines without
    // "=" as messages (the last keptMessages).
    std::optional<ConversionProgressUpdate> consume(const QByteArray& line);

    std::optional<qint64> bytes() const { return m_bytes; }
    const QStringList& messages() const { return m_messages; }
    // The last message, or "Could not convert this file." when ffmpeg said nothing.
    QString failureMessage() const;

    // "hh:mm:ss.micro" as seconds, negative for "-hh:mm:ss.micro"; absent unless exactly three numeric
    // pieces.
    static std::optional<double> parseTime(const QString& text);

private:
    std::optional<double> m_duration;
    int m_keptMessages;
    std::optional<qint64> m_bytes;
    QStringList m_messages;
};

} // namespace ConversionService
