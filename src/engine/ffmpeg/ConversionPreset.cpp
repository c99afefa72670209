/*
 * Maps each conversion target to its identity, its texts and its output naming. Every mapping is a
 * switch over the enum without a default, so a compiler that warns about unhandled cases can point
 * to each place a new preset needs. The empty string after a switch is reached only by a value
 * outside the enum. allCases is kept by hand next to them and drives the reverse lookup in
 * fromRawValue.
 */
#include "engine/ffmpeg/ConversionPreset.h"

namespace ConversionPresets {

// The list is built once, on first use, and lives until the program ends, so the returned
// reference stays valid. A preset left out here would still have a raw value, but fromRawValue
// could not find it.
const QList<ConversionPreset>& allCases()
{
    static const QList<ConversionPreset> cases = {
        ConversionPreset::mp4H264, ConversionPreset::mp4HEVC,  ConversionPreset::movH264, ConversionPreset::mkvOriginal,
        ConversionPreset::webmVP9, ConversionPreset::mp3Audio, ConversionPreset::m4aAudio};
    return cases;
}

// These strings must stay distinct and unchanged wherever they are kept, since fromRawValue
// recognises a preset by nothing else.
QString rawValue(ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
        return QStringLiteral("mp4H264");
    case ConversionPreset::mp4HEVC:
        return QStringLiteral("mp4HEVC");
    case ConversionPreset::movH264:
        return QStringLiteral("movH264");
    case ConversionPreset::mkvOriginal:
        return QStringLiteral("mkvOriginal");
    case ConversionPreset::webmVP9:
        return QStringLiteral("webmVP9");
    case ConversionPreset::mp3Audio:
        return QStringLiteral("mp3Audio");
    case ConversionPreset::m4aAudio:
        return QStringLiteral("m4aAudio");
    }
    return {};
}

// Searches with rawValue itself, so the two directions cannot drift apart. The comparison is
// case-sensitive: "mp4H264" is found, while "mp4h264" and an empty string give nothing.
std::optional<ConversionPreset> fromRawValue(const QString& raw)
{
    for (ConversionPreset preset : allCases()) {
        if (rawValue(preset) == raw)
            return preset;
    }
    return std::nullopt;
}

QString title(ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
        return QStringLiteral("MP4 \u00B7 H.264");
    case ConversionPreset::mp4HEVC:
        return QStringLiteral("MP4 \u00B7 HEVC");
    case ConversionPreset::movH264:
        return QStringLiteral("MOV \u00B7 H.264");
    case ConversionPreset::mkvOriginal:
        return QStringLiteral("MKV \u00B7 Original");
    case ConversionPreset::webmVP9:
        return QStringLiteral("WebM \u00B7 VP9");
    case ConversionPreset::mp3Audio:
        return QStringLiteral("MP3 \u00B7 Audio");
    case ConversionPreset::m4aAudio:
        return QStringLiteral("M4A \u00B7 Audio");
    }
    return {};
}

QString detail(ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
        return QStringLiteral("Best compatibility \u00B7 recommended");
    case ConversionPreset::mp4HEVC:
        return QStringLiteral("Smaller files \u00B7 modern devices");
    case ConversionPreset::movH264:
        return QStringLiteral("For video editing");
    case ConversionPreset::mkvOriginal:
        return QStringLiteral("Fastest \u00B7 keeps original codecs");
    case ConversionPreset::webmVP9:
        return QStringLiteral("For the web \u00B7 may take longer");
    case ConversionPreset::mp3Audio:
        return QStringLiteral("Audio only \u00B7 widely supported");
    case ConversionPreset::m4aAudio:
        return QStringLiteral("Audio only \u00B7 AAC quality");
    }
    return {};
}

// Given without the dot. Both MP4 presets share "mp4", so an extension does not identify a preset.
QString fileExtension(ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
    case ConversionPreset::mp4HEVC:
        return QStringLiteral("mp4");
    case ConversionPreset::movH264:
        return QStringLiteral("mov");
    case ConversionPreset::mkvOriginal:
        return QStringLiteral("mkv");
    case ConversionPreset::webmVP9:
        return QStringLiteral("webm");
    case ConversionPreset::mp3Audio:
        return QStringLiteral("mp3");
    case ConversionPreset::m4aAudio:
        return QStringLiteral("m4a");
    }
    return {};
}

// Keeps outputs apart where the extension cannot: "clip" becomes "clip - H264.mp4" or "clip -
// HEVC.mp4".
QString fileSuffix(ConversionPreset preset)
{
    switch (preset) {
    case ConversionPreset::mp4H264:
        return QStringLiteral("H264");
    case ConversionPreset::mp4HEVC:
        return QStringLiteral("HEVC");
    case ConversionPreset::movH264:
        return QStringLiteral("MOV");
    case ConversionPreset::mkvOriginal:
        return QStringLiteral("MKV");
    case ConversionPreset::webmVP9:
        return QStringLiteral("WebM");
    case ConversionPreset::mp3Audio:
        return QStringLiteral("MP3");
    case ConversionPreset::m4aAudio:
        return QStringLiteral("M4A");
    }
    return {};
}

// mkvOriginal is not included: it keeps the source's codecs but is still a video target.
bool isAudioOnly(ConversionPreset preset)
{
    return preset == ConversionPreset::mp3Audio || preset == ConversionPreset::m4aAudio;
}

} // namespace ConversionPresets
