/*
 * Judges whether a produced file is too short for its planned length, and formats seconds as clock
 * text.
 */
#include "engine/ffmpeg/ResultLength.h"

#include <cmath>

namespace ResultLength {

bool fallsShort(std::optional<double> measured, double planned)
{
    if (!(planned > 0) || !std::isfinite(planned) || !measured || !std::isfinite(*measured))
        return false;
    // Half a second plus one percent is tolerated: for 100 planned seconds, 98.5 passes and 98.4
    // falls short.
    return *measured < planned - (0.5 + 0.01 * planned);
}

QString clockText(double seconds)
{
    // Rounded before splitting, so 59.6 gives "1:00", not "0:60".
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds)) : 0;
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60 % 60;
    const QString rest = QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest);
    return QStringLiteral("%1:%2").arg(minutes).arg(rest);
}

} // namespace ResultLength
