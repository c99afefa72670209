#pragma once

#include <QList>
#include <QString>

#include <optional>

// The compress tool's settings, as the options column sets them, and the choices they are made of.

// Quality levels, highest first.
enum class CompressionQuality { veryHigh, high, standard, medium, low, veryLow };

// Output containers.
enum class CompressionFormat { sameAsInput, mp4, mkv, avi, mov, flv, webm };

// The wanted video codec, for containers that allow a choice.
enum class CompressionCodec { h264, hevc };

// The video encoder family the planner chose.
enum class CompressionEncoder { h264, hevc, mpeg4, vp9 };

// What the encoder favours: speed, balance or the smallest file.
enum class CompressionGoal { fast, balanced, smallerFile };

// The limit on the picture's shorter side, or none.
enum class CompressionResolution { original, lines2160, lines1440, lines1080, lines720, lines480 };

// What happens to the soundtrack.
enum class CompressionAudio { keep, compress, remove };

namespace compressiongoal {
const QList<CompressionGoal>& allCases();
QString title(CompressionGoal goal); // "Fast", "Balanced", "Smaller file"
} // namespace compressiongoal

namespace compressionresolution {
const QList<CompressionResolution>& allCases();
QString title(CompressionResolution resolution);            // "Original", "2160p", "1440p", "1080p", "720p", "480p"
std::optional<int> lines(CompressionResolution resolution); // absent for original
} // namespace compressionresolution

namespace compressionaudio {
const QList<CompressionAudio>& allCases();
QString title(CompressionAudio audio); // "Keep audio", "Compress audio", "Remove audio"
} // namespace compressionaudio

namespace compressionquality {
const QList<CompressionQuality>& allCases();
QString rawValue(CompressionQuality quality); // "Very High Quality" … "Very Low Quality"; "Default"
QString detail(CompressionQuality quality);
double bitrateFactor(CompressionQuality quality);
} // namespace compressionquality

namespace compressionformat {
const QList<CompressionFormat>& allCases();
QString rawValue(CompressionFormat format); // "Same as input", "MP4", "MKV", "AVI", "MOV", "FLV", "WebM"
// The output extension: the source's own (lower-cased) for sameAsInput when it is one of mp4, m4v, mkv,
// avi, mov, flv, webm; the format's name lower-cased otherwise. Throws DownloadError::commandFailed
// for a source extension that cannot be kept.
QString fileExtension(CompressionFormat format, const QString& sourceExtension);
} // namespace compressionformat

namespace compressioncodec {
const QList<CompressionCodec>& allCases();
QString rawValue(CompressionCodec codec); // "H.264", "HEVC"
} // namespace compressioncodec

struct CompressionOptions {
    CompressionGoal goal = CompressionGoal::balanced;
    CompressionQuality quality = CompressionQuality::standard;
    CompressionResolution resolution = CompressionResolution::original;
    CompressionFormat format = CompressionFormat::sameAsInput;
    CompressionCodec codec = CompressionCodec::h264;
    QString sourceExtension; // path extension of the first input, as found
    CompressionAudio audio = CompressionAudio::keep;
    bool usesTargetSize = false;
    std::optional<double> targetMegabytes; // the typed target; absent when the text is not a number
    bool accurateSize = false;

    bool operator==(const CompressionOptions&) const = default;
};
