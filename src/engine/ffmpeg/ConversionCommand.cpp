/*
 * Plans a conversion and checks its result. From the probed streams and the preset, videoStrategy
 * picks copying or an encoder, and ffmpegArguments turns that choice into a command line;
 * softwareFallback names the replacement for a hardware encoder. The produced file is judged by
 * validate, for its codecs, and by checkLength, for its duration. The functions keep no state
 * between calls, and only uniqueOutput looks at the disk.
 */
#include "engine/ffmpeg/ConversionCommand.h"

#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ResultLength.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace ConversionService {

namespace {

// An absent codec matches nothing, and the comparison is case-sensitive.
bool isOneOf(const std::optional<QString>& value, std::initializer_list<const char*> choices)
{
    if (!value)
        return false;
    for (const char* choice : choices) {
        if (*value == QLatin1String(choice))
            return true;
    }
    return false;
}

// Lets a source without sound pass for the presets that carry video.
bool audioAbsentOr(const ConversionMediaInfo& info, std::initializer_list<const char*> choices)
{
    return !info.audioCodec || isOneOf(info.audioCodec, choices);
}

// Strict base-10 64-bit integer: optional sign and digits only.
} // namespace

// Serves both ends of a conversion: canClone applies it to the source, validate to the produced
// file. Both therefore share one idea of what a preset contains.
bool streamsMatch(const ConversionMediaInfo& info, ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
    case ConversionPreset::movH264:
        return info.compatibleH264() && audioAbsentOr(info, {"aac"});
    case ConversionPreset::mp4HEVC:
        return info.compatibleHEVC() && audioAbsentOr(info, {"aac"});
    case ConversionPreset::mkvOriginal:
        // Takes whatever video codec there is and leaves the sound unchecked, because this preset
        // copies its streams unchanged.
        return info.videoCodec.has_value();
    case ConversionPreset::webmVP9:
        return isOneOf(info.videoCodec, {"vp9", "vp8"}) && audioAbsentOr(info, {"opus", "vorbis"});
    case ConversionPreset::mp3Audio:
        // The audio presets look at the sound alone, and a file without any does not match.
        return isOneOf(info.audioCodec, {"mp3"});
    case ConversionPreset::m4aAudio:
        return isOneOf(info.audioCodec, {"aac"});
    }
    return false;
}

bool canClone(const QString& source, const ConversionMediaInfo& info, ConversionPreset preset)
{
    // Container and streams must both fit. The suffix is lowercased first, so "CLIP.MP4" is
    // compared as "mp4".
    return QFileInfo(source).suffix().toLower() == ConversionPresets::fileExtension(preset) &&
           streamsMatch(info, preset);
}

void validate(const ConversionMediaInfo& produced, ConversionPreset preset)
{
    if (!streamsMatch(produced, preset))
        throw DownloadError::commandFailed(QStringLiteral("The converted file did not match the selected format."));
}

double plannedLength(const ConversionMediaInfo& source, ConversionPreset preset)
{
    // Sound can end before the picture: a 60-second video with 40 seconds of sound should give a
    // 40-second audio file, which must not count as cut short.
    if (ConversionPresets::isAudioOnly(preset) && source.audioDuration)
        return *source.audioDuration;
    // 0 stands for an unknown length.
    return source.duration.value_or(0);
}

void checkLength(const ConversionMediaInfo& produced, const ConversionMediaInfo& source, ConversionPreset preset)
{
    const double planned = plannedLength(source, preset);
    // The message below dereferences produced.duration, so fallsShort must answer false when that
    // is absent.
    if (!ResultLength::fallsShort(produced.duration, planned))
        return;
    throw DownloadError::commandFailed(
        QStringLiteral("The converted file is shorter than the selected file (%1 of %2), so it was not saved. The "
                       "selected file may have changed during the conversion. Try again.")
            .arg(ResultLength::clockText(*produced.duration), ResultLength::clockText(planned)));
}

// Copying wins whenever the codec already fits, as it is fast and loses no quality. Otherwise
// H.264 and HEVC start with hardware, while VP9 has only a software encoder here.
VideoStrategy videoStrategy(const ConversionMediaInfo& info, ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
    case ConversionPreset::movH264:
        return info.compatibleH264() ? VideoStrategy::copy : VideoStrategy::hardwareH264;
    case ConversionPreset::mp4HEVC:
        return info.compatibleHEVC() ? VideoStrategy::copy : VideoStrategy::hardwareHEVC;
    case ConversionPreset::webmVP9:
        return isOneOf(info.videoCodec, {"vp9", "vp8"}) ? VideoStrategy::copy : VideoStrategy::softwareVP9;
    case ConversionPreset::mkvOriginal:
    case ConversionPreset::mp3Audio:
    case ConversionPreset::m4aAudio:
        // For the audio presets this means only that no video is encoded; ffmpegArguments leaves
        // the picture out.
        return VideoStrategy::copy;
    }
    return VideoStrategy::copy;
}

// A strategy that comes back unchanged has no other encoder to fall back to.
VideoStrategy softwareFallback(VideoStrategy strategy)
{
    switch (strategy) {
    case VideoStrategy::hardwareH264:
        return VideoStrategy::softwareH264;
    case VideoStrategy::hardwareHEVC:
        return VideoStrategy::softwareHEVC;
    default:
        return strategy;
    }
}

bool isHardware(VideoStrategy strategy)
{
    return strategy == VideoStrategy::hardwareH264 || strategy == VideoStrategy::hardwareHEVC;
}

// Decides whether the sound can be copied. Unlike audioAbsentOr, an absent codec fails here,
// except for mkvOriginal, so callers that care about silent sources test for that themselves.
bool audioMatches(ConversionPreset preset, const std::optional<QString>& audioCodec)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
    case ConversionPreset::mp4HEVC:
    case ConversionPreset::movH264:
    case ConversionPreset::m4aAudio:
        return isOneOf(audioCodec, {"aac"});
    case ConversionPreset::mkvOriginal:
        return true;
    case ConversionPreset::webmVP9:
        return isOneOf(audioCodec, {"opus", "vorbis"});
    case ConversionPreset::mp3Audio:
        return isOneOf(audioCodec, {"mp3"});
    }
    return false;
}

// Scales the source rate, by 1.5 for H.264 and 1.1 for HEVC, and keeps it between a floor set by
// the picture height and the cap. A 1080-line source at 8,000,000 bit/s gives 12,000,000 for
// H.264, above the floor of 9,000,000. At 60,000,000 the result would be 90,000,000 and is cut to
// 80,000,000.
qint64 targetBitRate(const ConversionMediaInfo& info, bool hevc)
{
    constexpr qint64 cap = 80'000'000;
    // An unknown height falls into the lowest tier, and an unknown source rate below gives the
    // floor itself.
    const int height = info.height.value_or(0);
    qint64 floor = 0;
    if (height >= 2160)
        floor = hevc ? 16'000'000 : 28'000'000;
    else if (height >= 1440)
        floor = hevc ? 10'000'000 : 16'000'000;
    else if (height >= 1080)
        floor = hevc ? 6'000'000 : 9'000'000;
    else
        floor = hevc ? 3'000'000 : 5'000'000;
    const double scaled = std::trunc(double(info.bitRate.value_or(0)) * (hevc ? 1.1 : 1.5));
    // Compared in floating point: a huge source rate must not overflow the integer conversion.
    if (!(scaled > double(floor)))
        return std::min(floor, cap);
    if (scaled >= double(cap))
        return cap;
    return qint64(scaled);
}

QString methodText(VideoStrategy strategy, ConversionPreset preset, const ConversionMediaInfo& info)
{
    // Any video encoding decides the text alone. Only a copied or left-out picture goes on to the
    // sound.
    switch (strategy) {
    case VideoStrategy::hardwareH264:
    case VideoStrategy::hardwareHEVC:
        return QStringLiteral("Hardware encoding");
    case VideoStrategy::softwareH264:
    case VideoStrategy::softwareHEVC:
    case VideoStrategy::softwareVP9:
        return QStringLiteral("Fast software encoding");
    case VideoStrategy::copy:
        break;
    }
    // A source without sound has nothing to encode, so it counts as copied.
    const bool audioCopied = !info.audioCodec || audioMatches(preset, info.audioCodec);
    if (audioCopied)
        return QStringLiteral("Copying compatible streams");
    if (ConversionPresets::isAudioOnly(preset))
        return QStringLiteral("Fast audio encoding");
    return QStringLiteral("Copying video \u00B7 encoding audio");
}

// Used by ffmpegArguments when the caller passes no profile. The fields not set here keep their
// defaults.
HardwareEncoderProfile defaultHardwareProfile()
{
    HardwareEncoderProfile profile;
    profile.name = QStringLiteral("VideoToolbox");
    profile.h264Encoder = QStringLiteral("h264_videotoolbox");
    profile.hevcEncoder = QStringLiteral("hevc_videotoolbox");
    profile.encoderArguments = {QStringLiteral("-prio_speed"), QStringLiteral("1")};
    return profile;
}

// The order of the list carries meaning: ffmpeg applies options to the next file named, so input
// options stand before -i and encoder options between the input and the output.
QStringList ffmpegArguments(const QString& source, const ConversionMediaInfo& info, ConversionPreset preset,
                            VideoStrategy strategy, const QString& output,
                            const std::optional<HardwareEncoderProfile>& hardware)
{
    const HardwareEncoderProfile profile = hardware.value_or(defaultHardwareProfile());
    // -y replaces an existing output without asking, and -nostdin keeps ffmpeg from reading the
    // terminal. Progress goes to standard output every 0.1 seconds, apart from the errors on
    // standard error.
    QStringList args = {QStringLiteral("-y"),        QStringLiteral("-nostdin"),  QStringLiteral("-hide_banner"),
                        QStringLiteral("-loglevel"), QStringLiteral("error"),     QStringLiteral("-stats_period"),
                        QStringLiteral("0.1"),       QStringLiteral("-progress"), QStringLiteral("pipe:1")};
    const bool audioOnly = ConversionPresets::isAudioOnly(preset);
    // These configure how the source is read, and only a hardware encoder needs them.
    if (!audioOnly && isHardware(strategy))
        args << profile.inputArguments;
    args << QStringLiteral("-i") << source;

    if (audioOnly) {
        // Without a trailing "?" the map is mandatory: ffmpeg fails on a source that has no sound.
        args << QStringLiteral("-vn") << QStringLiteral("-map") << QStringLiteral("0:a:0");
    } else {
        // Takes the first video stream and, if there is one, the first audio stream. The "?" keeps
        // a silent source from failing; further audio tracks and subtitles are left out.
        args << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map") << QStringLiteral("0:a:0?");
        switch (strategy) {
        case VideoStrategy::copy:
            args << QStringLiteral("-c:v") << QStringLiteral("copy");
            break;
        case VideoStrategy::hardwareH264:
        case VideoStrategy::hardwareHEVC: {
            const bool hevc = strategy == VideoStrategy::hardwareHEVC;
            // The hardware encoders are steered by a target bit rate, unlike the software ones
            // below, which use a constant quality.
            args << QStringLiteral("-c:v") << (hevc ? profile.hevcEncoder : profile.h264Encoder)
                 << profile.encoderArguments << QStringLiteral("-b:v") << QString::number(targetBitRate(info, hevc));
            if (!profile.uploadsFrames)
                args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
            // Apple's players expect the hvc1 tag on HEVC, where ffmpeg would write hev1 into MP4
            // by default.
            args << QStringLiteral("-tag:v") << (hevc ? QStringLiteral("hvc1") : QStringLiteral("avc1"));
            break;
        }
        case VideoStrategy::softwareH264:
            // The fastest preset trades a larger file for speed, while -crf holds the quality, so
            // targetBitRate plays no part.
            args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
                 << QStringLiteral("ultrafast") << QStringLiteral("-crf") << QStringLiteral("22")
                 << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-tag:v")
                 << QStringLiteral("avc1");
            break;
        case VideoStrategy::softwareHEVC:
            // x265 has its own CRF scale, so 26 here does not compare directly with x264's 22.
            args << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
                 << QStringLiteral("ultrafast") << QStringLiteral("-crf") << QStringLiteral("26")
                 << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-tag:v")
                 << QStringLiteral("hvc1");
            break;
        case VideoStrategy::softwareVP9:
            // The zero bit rate matters: with it libvpx-vp9 treats -crf as constant quality, not
            // as a limit under a target rate.
            args << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-deadline")
                 << QStringLiteral("realtime") << QStringLiteral("-cpu-used") << QStringLiteral("8")
                 << QStringLiteral("-b:v") << QStringLiteral("0") << QStringLiteral("-crf") << QStringLiteral("34");
            break;
        }
    }

    // A silent source reaches the encoder branch for most presets. In the video presets the option
    // then has no stream to act on.
    if (audioMatches(preset, info.audioCodec)) {
        args << QStringLiteral("-c:a") << QStringLiteral("copy");
    } else {
        switch (preset) {
        case ConversionPreset::mp4H264:
        case ConversionPreset::mp4HEVC:
        case ConversionPreset::movH264:
        case ConversionPreset::m4aAudio:
            args << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
            break;
        case ConversionPreset::webmVP9:
            args << QStringLiteral("-c:a") << QStringLiteral("libopus");
            break;
        case ConversionPreset::mp3Audio:
            // Level 2 on LAME's variable bit rate scale, where lower numbers mean better quality.
            args << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-q:a")
                 << QStringLiteral("2");
            break;
        case ConversionPreset::mkvOriginal:
            break; // always copied
        }
    }
    // Must come last, or the options after it would not apply to this file.
    args << output;
    return args;
}

// Builds "name - suffix.ext" in the folder and counts up until the name is free: "clip - S.mp4",
// then "clip - S 2.mp4", for a suffix S. No file is created, so the name is not reserved.
QString uniqueOutput(const QString& source, ConversionPreset preset, const QString& folder)
{
    const QFileInfo sourceInfo(source);
    // Drops only the last extension: "a.b.mp4" gives "a.b".
    QString name = sourceInfo.completeBaseName();
    if (name.isEmpty())
        name = sourceInfo.fileName(); // ".clip" has no extension to drop
    const QString base = name + QStringLiteral(" - ") + ConversionPresets::fileSuffix(preset);
    const QString extension = ConversionPresets::fileExtension(preset);
    const QDir dir(folder);
    for (qint64 number = 1;; ++number) {
        // The first candidate carries no number, so the first one shown is 2.
        const QString candidate = number == 1 ? base : base + QLatin1Char(' ') + QString::number(number);
        const QString path = dir.absoluteFilePath(candidate + QLatin1Char('.') + extension);
        const QFileInfo info(path);
        // A dangling link still occupies the name.
        if (!info.exists() && !info.isSymLink())
            return path;
    }
}

} // namespace ConversionService
