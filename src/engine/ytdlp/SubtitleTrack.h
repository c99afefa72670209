#pragma once

#include <QHashFunctions>
#include <QString>

// One caption track of an analysed video.
struct SubtitleTrack {
    QString code;           // the language code yt-dlp lists the track under
    QString name;           // display name of the language
    bool automatic = false; // automatically generated captions

    // "auto:<code>" or "manual:<code>": what the pages and recipes store as the chosen track.
    QString id() const { return (automatic ? QStringLiteral("auto:") : QStringLiteral("manual:")) + code; }
    QString label() const { return automatic ? name + QStringLiteral(" \u00B7 Auto") : name; }

    bool operator==(const SubtitleTrack&) const = default;
};

inline size_t qHash(const SubtitleTrack& track, size_t seed = 0)
{
    return qHashMulti(seed, track.code, track.name, track.automatic);
}
