#pragma once

#include <QString>

// Which codecs play natively, and the short codec names shown beside a quality.
namespace DownloadFormatPolicy {

// The lower-cased codec text begins with "avc1", "avc3", "h264", "hvc1", "hev1", "hevc" or "h265".
bool nativePlaybackVideo(const QString& codec);
// The lower-cased codec text begins with "mp4a", "aac", "mp3" or "alac".
bool nativePlaybackAudio(const QString& codec);
// "H.264", "HEVC", "VP9" or "AV1" by prefix; otherwise the codec text upper-cased.
QString label(const QString& codec);

} // namespace DownloadFormatPolicy
