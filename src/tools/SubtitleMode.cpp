/*
 * Gives the subtitle modes in a fixed order and their English labels; a value other than burnIn
 * reads as selectable.
 */
#include "tools/SubtitleMode.h"

namespace subtitlemode {

const QList<SubtitleMode>& allCases()
{
    static const QList<SubtitleMode> all{SubtitleMode::selectable, SubtitleMode::burnIn};
    return all;
}

QString title(SubtitleMode mode)
{
    return mode == SubtitleMode::burnIn ? QStringLiteral("Burn into video") : QStringLiteral("Selectable captions");
}

} // namespace subtitlemode
