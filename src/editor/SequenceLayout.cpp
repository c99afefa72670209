/*
 * Keeps clip starts as a running sum and maps a sequence time back to a clip.
 */
#include "editor/SequenceLayout.h"

#include <algorithm>
#include <cmath>

void SequenceLayout::append(const QString& clip, const QString& playback, double length, double frameRate)
{
    // duration() is read before the append: lengths 4 and 6 start at 0 and 4.
    parts.append(Part{clip, playback, duration(), length, frameRate});
}

double SequenceLayout::duration() const
{
    return parts.isEmpty() ? 0.0 : parts.last().start + parts.last().length;
}

QList<double> SequenceLayout::starts() const
{
    QList<double> starts;
    for (const Part& part : parts)
        starts << part.start;
    return starts;
}

SequenceLayout::Position SequenceLayout::locate(double seconds) const
{
    if (parts.isEmpty())
        return {};
    const double at = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, duration());
    int index = 0;
    // With those lengths, 4 gives part 1 at 0, and 10 gives part 1 at 6.
    while (index + 1 < parts.size() && at >= parts[index + 1].start)
        ++index;
    const Part& part = parts[index];
    return {index, std::clamp(at - part.start, 0.0, part.length)};
}
