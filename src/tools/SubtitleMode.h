#pragma once

#include <QList>
#include <QString>

// How the subtitles tool adds the captions.
enum class SubtitleMode { selectable, burnIn };

namespace subtitlemode {
const QList<SubtitleMode>& allCases();
QString title(SubtitleMode mode); // "Selectable captions", "Burn into video"
} // namespace subtitlemode
