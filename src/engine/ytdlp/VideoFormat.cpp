/*
 * Derives what the interface shows for a format, its container, label and size, from the stored
 * fields, and hashes those fields for use as a key.
 */
#include "engine/ytdlp/VideoFormat.h"

#include <QLocale>

#include <cmath>
#include <limits>

QString VideoFormat::outputExtension() const
{
    if (directMP4)
        return QStringLiteral("mp4");
    // Silent video with a paired audio format becomes mkv whatever the source extension is.
    if (!hasAudio && audioFormatID)
        return QStringLiteral("mkv");
    const QString lower = sourceExtension.toLower();
    // Without directMP4, the MP4 family also ends as mkv; others, such as webm, keep their
    // extension.
    if (lower == QLatin1String("mp4") || lower == QLatin1String("m4v") || lower == QLatin1String("mov"))
        return QStringLiteral("mkv");
    return sourceExtension;
}

QString VideoFormat::label() const
{
    QStringList pieces;
    pieces << QString::number(height) + QLatin1Char('p');
    pieces << outputExtension().toUpper();
    // 59.94 shows as "60 fps", 30 shows nothing; the upper bound keeps the cast within qint64.
    if (fps && std::isfinite(*fps) && *fps >= 40.0 && *fps < 1e9)
        pieces << QLocale::c().toString(static_cast<qint64>(std::round(*fps))) + QStringLiteral(" fps");
    return pieces.join(QStringLiteral(" \u00B7 "));
}

std::optional<DisplaySize> VideoFormat::displayedSourceSize() const
{
    const std::optional<qint64> video = exactBytes ? exactBytes : estimatedBytes;
    if (!video)
        return std::nullopt;
    const bool videoEstimated = !exactBytes;
    if (hasAudio || !audioFormatID)
        return DisplaySize{*video, videoEstimated};
    const std::optional<qint64> audio = exactAudioBytes ? exactAudioBytes : estimatedAudioBytes;
    if (!audio)
        return std::nullopt;
    // Compared by subtraction, because the sum itself could overflow.
    if (*audio > 0 && *video > std::numeric_limits<qint64>::max() - *audio)
        return std::nullopt;
    // One estimated part makes the total an estimate: exact 1000 plus estimated 200 gives an
    // estimated 1200.
    return DisplaySize{*video + *audio, videoEstimated || !exactAudioBytes};
}

size_t qHash(const VideoFormat& f, size_t seed)
{
    auto opt = [](const auto& value) { return value ? qHash(*value) : size_t(0x9e3779b9); };
    seed = qHashMulti(seed, f.id, f.height, f.sourceExtension, opt(f.fps), opt(f.exactBytes), opt(f.estimatedBytes));
    return qHashMulti(seed, opt(f.exactAudioBytes), opt(f.estimatedAudioBytes), opt(f.audioFormatID), f.hasAudio,
                      f.videoCodec, f.directMP4);
}
