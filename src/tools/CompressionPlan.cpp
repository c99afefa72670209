#include "tools/CompressionPlan.h"

#include "engine/common/DownloadError.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct QualityText {
    const char* rawValue;
    const char* detail;
    // The share of the source's video rate the level keeps. Re-encoding costs detail, so "Very High"
    // spends a little more than the source to stay close to it; "Default" keeps a bit over half, where a
    // modern encoder re-encoding its own kind of stream still looks like the source; the lower levels
    // step down to about a sixth, still watchable on a phone screen.
    double factor;
};

constexpr std::array<QualityText, 6> kQualities{{
    {"Very High Quality", "Closest to the source, very large file size", 1.1},
    {"High Quality", "More detail with a relatively larger file size", 0.85},
    {"Default", "Balanced quality and file size", 0.58},
    {"Medium Quality", "Moderate quality with a smaller file size", 0.42},
    {"Low Quality", "Lower quality with a significantly smaller file size", 0.28},
    {"Very Low Quality", "Lowest quality with the smallest file size", 0.16},
}};

constexpr std::array<const char*, 3> kGoals{{"Fast", "Balanced", "Smaller file"}};

struct ResolutionText {
    const char* title;
    int lines; // 0: no limit
};

constexpr std::array<ResolutionText, 6> kResolutions{
    {{"Original", 0}, {"2160p", 2160}, {"1440p", 1440}, {"1080p", 1080}, {"720p", 720}, {"480p", 480}}};

constexpr std::array<const char*, 3> kAudio{{"Keep audio", "Compress audio", "Remove audio"}};

constexpr std::array<const char*, 7> kFormats{{"Same as input", "MP4", "MKV", "AVI", "MOV", "FLV", "WebM"}};

// Below 150 kbit/s no encoder gives a watchable picture even at small sizes: plans never go lower, and a
// target size that leaves less is refused.
constexpr double kMinimumVideoRate = 150000;
constexpr double kLargestRate = 4611686018427387904.0; // 2^62

// A rate or size taken to the nearest integer within 0 … 2^62. The probe reports what the file says, so
// its rates and sizes can be anything a 64-bit field holds; sums of them are made in floating point and
// brought back into range here.
qint64 roundedLimited(double value)
{
    if (!(value > 0))
        return 0;
    return static_cast<qint64>(std::round(std::min(value, kLargestRate)));
}

} // namespace

namespace compressionquality {

const QList<CompressionQuality>& allCases()
{
    static const QList<CompressionQuality> all{CompressionQuality::veryHigh, CompressionQuality::high,
                                               CompressionQuality::standard, CompressionQuality::medium,
                                               CompressionQuality::low,      CompressionQuality::veryLow};
    return all;
}

QString rawValue(CompressionQuality quality)
{
    return QString::fromUtf8(kQualities[size_t(quality)].rawValue);
}

QString detail(CompressionQuality quality)
{
    return QString::fromUtf8(kQualities[size_t(quality)].detail);
}

double bitrateFactor(CompressionQuality quality)
{
    return kQualities[size_t(quality)].factor;
}

} // namespace compressionquality

namespace compressiongoal {

const QList<CompressionGoal>& allCases()
{
    static const QList<CompressionGoal> all{CompressionGoal::fast, CompressionGoal::balanced,
                                            CompressionGoal::smallerFile};
    return all;
}

QString title(CompressionGoal goal)
{
    return QString::fromUtf8(kGoals[size_t(goal)]);
}

} // namespace compressiongoal

namespace compressionresolution {

const QList<CompressionResolution>& allCases()
{
    static const QList<CompressionResolution> all{CompressionResolution::original,  CompressionResolution::lines2160,
                                                  CompressionResolution::lines1440, CompressionResolution::lines1080,
                                                  CompressionResolution::lines720,  CompressionResolution::lines480};
    return all;
}

QString title(CompressionResolution resolution)
{
    return QString::fromUtf8(kResolutions[size_t(resolution)].title);
}

std::optional<int> lines(CompressionResolution resolution)
{
    const int value = kResolutions[size_t(resolution)].lines;
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace compressionresolution

namespace compressionaudio {

const QList<CompressionAudio>& allCases()
{
    static const QList<CompressionAudio> all{CompressionAudio::keep, CompressionAudio::compress,
                                             CompressionAudio::remove};
    return all;
}

QString title(CompressionAudio audio)
{
    return QString::fromUtf8(kAudio[size_t(audio)]);
}

} // namespace compressionaudio

namespace compressionformat {

const QList<CompressionFormat>& allCases()
{
    static const QList<CompressionFormat> all{
        CompressionFormat::sameAsInput, CompressionFormat::mp4, CompressionFormat::mkv, CompressionFormat::avi,
        CompressionFormat::mov,         CompressionFormat::flv, CompressionFormat::webm};
    return all;
}

QString rawValue(CompressionFormat format)
{
    return QString::fromUtf8(kFormats[size_t(format)]);
}

QString fileExtension(CompressionFormat format, const QString& sourceExtension)
{
    if (format != CompressionFormat::sameAsInput)
        return rawValue(format).toLower();
    static const QStringList keepable{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mkv"),
                                      QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("flv"),
                                      QStringLiteral("webm")};
    const QString extension = sourceExtension.toLower();
    if (!keepable.contains(extension)) {
        throw DownloadError::commandFailed(QStringLiteral(
            "This input format cannot be used for compression. Choose MP4, MKV, AVI, MOV, FLV, or WebM."));
    }
    return extension;
}

} // namespace compressionformat

namespace compressioncodec {

const QList<CompressionCodec>& allCases()
{
    static const QList<CompressionCodec> all{CompressionCodec::h264, CompressionCodec::hevc};
    return all;
}

QString rawValue(CompressionCodec codec)
{
    return codec == CompressionCodec::hevc ? QStringLiteral("HEVC") : QStringLiteral("H.264");
}

} // namespace compressioncodec

CompressionPlan CompressionPlan::make(const ConversionMediaInfo& info, const CompressionOptions& options)
{
    CompressionPlan plan;
    const double duration = info.duration.value_or(0);
    const QString extension = compressionformat::fileExtension(options.format, options.sourceExtension);

    // Encoder and audio by container.
    QStringList copyableAudio;
    bool hardwareEligible = true;
    if (extension == QLatin1String("webm")) {
        plan.encoder = CompressionEncoder::vp9;
        plan.audioEncoder = QStringLiteral("libopus");
        copyableAudio = {QStringLiteral("opus"), QStringLiteral("vorbis")};
        hardwareEligible = false;
    } else if (extension == QLatin1String("avi")) {
        plan.encoder = CompressionEncoder::mpeg4;
        plan.audioEncoder = QStringLiteral("libmp3lame");
        copyableAudio = {QStringLiteral("mp3")};
        hardwareEligible = false;
    } else if (extension == QLatin1String("flv")) {
        plan.encoder = CompressionEncoder::h264;
        plan.audioEncoder = QStringLiteral("aac");
        copyableAudio = {QStringLiteral("aac")};
    } else {
        const bool hevc = options.codec == CompressionCodec::hevc;
        plan.encoder = hevc ? CompressionEncoder::hevc : CompressionEncoder::h264;
        plan.usesHEVC = hevc;
        plan.audioEncoder = QStringLiteral("aac");
        if (extension == QLatin1String("mkv")) {
            copyableAudio = {QStringLiteral("aac"),    QStringLiteral("mp3"),  QStringLiteral("opus"),
                             QStringLiteral("vorbis"), QStringLiteral("flac"), QStringLiteral("ac3"),
                             QStringLiteral("eac3")};
        } else {
            copyableAudio = {QStringLiteral("aac")};
        }
    }

    // Audio.
    plan.removesAudio = options.audio == CompressionAudio::remove || !info.audioCodec;
    plan.copiesAudio =
        !plan.removesAudio && options.audio == CompressionAudio::keep && copyableAudio.contains(*info.audioCodec);
    if (plan.removesAudio)
        plan.audioBitRate = 0;
    else if (plan.copiesAudio)
        plan.audioBitRate = info.audioBitRate.value_or(192000); // a copied track of unknown rate: a typical one
    else
        // 192 kbit/s keeps AAC, MP3 or Opus transparent for music; 96 kbit/s is plenty for speech and
        // still fine for most music.
        plan.audioBitRate = options.audio == CompressionAudio::compress ? 96000 : 192000;

    // Height: the lines of the picture's shorter side.
    const std::optional<int> limit = compressionresolution::lines(options.resolution);
    const std::optional<int> sourceSide = limitedSide(info);
    int height = 0;
    if (limit) {
        const int target = *limit;
        plan.heightLimit = target;
        height = sourceSide ? std::min(target, *sourceSide) : target;
    } else {
        height = sourceSide.value_or(1080);
    }

    // Source rates and picture scale.
    const double sourceAudioRate = info.audioCodec ? double(info.audioBitRate.value_or(192000)) : 0.0;
    double sourceRate = 0;
    if (info.bitRate)
        sourceRate = double(*info.bitRate);
    else if (duration > 0)
        sourceRate = double(info.fileSize) * 8 / duration;
    const double sourceHeight = sourceSide ? double(*sourceSide) : double(height);
    const double ratio = double(height) / std::max(sourceHeight, 1.0);
    // The rate follows the number of pixels (the square of the line ratio), but smaller pictures need
    // more bits per pixel for the same look: the share never falls below 0.15.
    const double pixelFactor = ratio < 1 ? std::max(ratio * ratio, 0.15) : 1.0;

    // How much rate each encoder needs for the look H.264 gets from 1: HEVC and VP9 reach it with about
    // three quarters (when they re-encode another codec; re-encoding their own kind gains nothing), the
    // older MPEG-4 Part 2 needs about a quarter more.
    double encoderFactor = 1.0;
    switch (plan.encoder) {
    case CompressionEncoder::h264:
        encoderFactor = 1.0;
        break;
    case CompressionEncoder::hevc:
        encoderFactor = info.videoCodec == QStringLiteral("hevc") ? 1.0 : 0.75;
        break;
    case CompressionEncoder::mpeg4:
        encoderFactor = 1.25;
        break;
    case CompressionEncoder::vp9:
        encoderFactor = info.videoCodec == QStringLiteral("vp9") ? 1.0 : 0.78;
        break;
    }
    // "Smaller file" uses the slower software presets, which keep the look with about 15 % less rate;
    // "Fast" favours hardware encoders, which need about 10 % more for it.
    double goalFactor = 1.0;
    if (options.goal == CompressionGoal::smallerFile)
        goalFactor = 0.85;
    else if (options.goal == CompressionGoal::fast)
        goalFactor = 1.1;

    // Raw video rate.
    double rawRate = 0;
    if (!options.usesTargetSize) {
        // A source rate below 250 kbit/s (or none reported) is taken as 250 kbit/s, so a nearly empty or
        // unreadable rate still leaves the levels room above the minimum.
        rawRate = std::max(sourceRate - sourceAudioRate, 250000.0) *
                  compressionquality::bitrateFactor(options.quality) * pixelFactor * encoderFactor * goalFactor;
    } else {
        const std::optional<double> megabytes = options.targetMegabytes;
        if (!megabytes || !(*megabytes >= 1))
            throw DownloadError::commandFailed(QStringLiteral("Enter a target size of at least 1 MB."));
        if (!(duration > 0))
            throw DownloadError::commandFailed(QStringLiteral("The video duration is needed to target a file size."));
        const double targetBytes = *megabytes * 1000000;
        if (!(double(info.fileSize) > targetBytes))
            throw DownloadError::commandFailed(QStringLiteral("Choose a target smaller than the original file."));
        // The container's own data (headers, index, packet framing) adds about 2 % to the streams.
        rawRate = targetBytes * 8 / (1.02 * duration) - double(plan.audioBitRate);
        if (!(rawRate >= kMinimumVideoRate)) {
            throw DownloadError::commandFailed(
                QStringLiteral("This target leaves too little room for video. Choose a larger size or remove audio."));
        }
    }

    plan.videoBitRate = rawRate >= kMinimumVideoRate ? roundedLimited(rawRate) : qint64(kMinimumVideoRate);
    if (duration > 0) {
        plan.estimatedBytes =
            roundedLimited(duration * (double(plan.videoBitRate) + double(plan.audioBitRate)) * 0.125 * 1.02);
    }
    // One pass of average rate lands within about a fifth of the estimate; two passes within a tenth.
    plan.uncertainty = options.usesTargetSize && options.accurateSize ? 0.1 : 0.2;

    // The least video rate at which H.264 shows a picture of that height without visible blocks on
    // ordinary footage: about 4 Mbit/s for 2160 lines, 1 Mbit/s for 1080, 500 kbit/s for 720 and
    // 220 kbit/s below. A target size leaving less gets a quality warning.
    double floor = 220000;
    if (height > 2159)
        floor = 4000000;
    else if (height >= 1080)
        floor = 1000000;
    else if (height >= 720)
        floor = 500000;
    plan.qualityWarning = options.usesTargetSize && floor > rawRate;

    plan.usesTwoPass = options.usesTargetSize && options.accurateSize;
    plan.usesHardware = hardwareEligible && options.goal != CompressionGoal::smallerFile && !plan.usesTwoPass;
    plan.supportsFastStart =
        extension == QLatin1String("mp4") || extension == QLatin1String("m4v") || extension == QLatin1String("mov");
    plan.outputExtension = extension;
    return plan;
}

std::optional<int> CompressionPlan::limitedSide(const ConversionMediaInfo& info)
{
    if (!info.height)
        return std::nullopt;
    return info.width && *info.width > 0 ? std::min(*info.width, *info.height) : *info.height;
}
