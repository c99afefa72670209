/*
 * Classifies codec names by their lower-cased prefix, because a codec string can carry a profile
 * suffix: "avc1.640028" counts as H.264 both for native playback and for the label.
 */
#include "engine/ytdlp/DownloadFormatPolicy.h"

#include <QLatin1StringView>

#include <initializer_list>

namespace DownloadFormatPolicy {

namespace {

// lowerCodec must already be lower-cased, since startsWith compares case-sensitively here; an
// empty codec matches none of the prefixes.
bool hasPrefix(const QString& lowerCodec, std::initializer_list<QLatin1StringView> prefixes)
{
    for (const QLatin1StringView prefix : prefixes) {
        if (lowerCodec.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

bool nativePlaybackVideo(const QString& codec)
{
    return hasPrefix(codec.toLower(), {QLatin1StringView("avc1"), QLatin1StringView("avc3"), QLatin1StringView("h264"),
                                       QLatin1StringView("hvc1"), QLatin1StringView("hev1"), QLatin1StringView("hevc"),
                                       QLatin1StringView("h265")});
}

bool nativePlaybackAudio(const QString& codec)
{
    return hasPrefix(codec.toLower(), {QLatin1StringView("mp4a"), QLatin1StringView("aac"), QLatin1StringView("mp3"),
                                       QLatin1StringView("alac")});
}

QString label(const QString& codec)
{
    const QString lower = codec.toLower();
    if (hasPrefix(lower, {QLatin1StringView("avc1"), QLatin1StringView("avc3"), QLatin1StringView("h264")}))
        return QStringLiteral("H.264");
    if (hasPrefix(lower, {QLatin1StringView("hvc1"), QLatin1StringView("hev1"), QLatin1StringView("hevc"),
                          QLatin1StringView("h265")}))
        return QStringLiteral("HEVC");
    // VP9 and AV1 get a short name here although nativePlaybackVideo rejects both.
    if (hasPrefix(lower, {QLatin1StringView("vp9"), QLatin1StringView("vp09")}))
        return QStringLiteral("VP9");
    if (hasPrefix(lower, {QLatin1StringView("av01"), QLatin1StringView("av1")}))
        return QStringLiteral("AV1");
    // An unlisted codec keeps its whole text, suffix included: "opus" becomes "OPUS", and an empty
    // codec stays empty.
    return codec.toUpper();
}

} // namespace DownloadFormatPolicy
