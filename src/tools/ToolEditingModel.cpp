/*
 * Holds the range as typed text and works out its numbers and messages afresh on each read, so
 * they follow both the texts and the clip's length. readNumber is the one parser behind both. The
 * messages point out a text that cannot be used as typed, while rangeStart and rangeEnd replace or
 * clamp the same text so that there is still a selection to draw.
 */
#include "tools/ToolEditingModel.h"

#include "editor/VideoEditorModel.h"
#include "platform/SetIfChanged.h"
#include "tools/TrimOptions.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <cmath>

ToolEditingModel::ToolEditingModel(VideoEditorModel* editor, QObject* parent) : QObject(parent), m_editor(editor)
{
    connect(m_editor, &VideoEditorModel::durationChanged, this, &ToolEditingModel::rangeChanged);
}

void ToolEditingModel::setStartText(const QString& value)
{
    if (!platform::setIfChanged(m_startText, value))
        return;
    Q_EMIT startTextChanged();
    Q_EMIT rangeChanged();
}

void ToolEditingModel::setEndText(const QString& value)
{
    if (!platform::setIfChanged(m_endText, value))
        return;
    Q_EMIT endTextChanged();
    Q_EMIT rangeChanged();
}

void ToolEditingModel::setCropX(double value)
{
    if (platform::setIfChanged(m_cropX, value))
        Q_EMIT cropXChanged();
}

void ToolEditingModel::setCropY(double value)
{
    if (platform::setIfChanged(m_cropY, value))
        Q_EMIT cropYChanged();
}

void ToolEditingModel::setCropZoom(double value)
{
    if (platform::setIfChanged(m_cropZoom, value))
        Q_EMIT cropZoomChanged();
}

void ToolEditingModel::setSplitTimes(QList<double> value)
{
    // Sorting comes before the comparison, so the same markers in another order are no change: 5,
    // 2 against a stored 2, 5 emits nothing. Equal markers are kept.
    std::sort(value.begin(), value.end());
    if (platform::setIfChanged(m_splitTimes, value))
        Q_EMIT splitTimesChanged();
}

std::optional<double> ToolEditingModel::readNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E';
        // Checked before the cast to char, which would cut a wider character down to an unrelated
        // byte. It also keeps out "inf" and "nan", which from_chars would read as numbers.
        if (!allowed)
            return std::nullopt;
        bytes.append(static_cast<char>(u));
    }
    const char* first = bytes.constData();
    const char* last = first + bytes.size();
    // from_chars takes no leading plus; one is allowed before a digit or the point.
    if (*first == '+') {
        ++first;
        // With the plus skipped, from_chars would see "+-5" as a plain "-5", so a second sign is
        // refused here, as is a plus on its own.
        if (first == last || *first == '+' || *first == '-')
            return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // from_chars stops quietly at the first character it cannot use: "2.5.1" yields 2.5 with end
    // at the second point, so end must reach last. "1e999" is refused through ec as out of range.
    if (ec != std::errc() || end != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

namespace {

// The message under a range field: its text is not a time, or a time past the clip's end (pastEnd).
QString rangeTextMessage(const QString& text, double duration, const QString& pastEnd)
{
    const std::optional<double> seconds = ToolEditingModel::readNumber(text);
    if (!seconds || !(*seconds >= 0))
        return QStringLiteral("Enter a time in seconds, such as 2.5.");
    if (cliprange::isPastEnd(*seconds, duration))
        return pastEnd;
    return {};
}

} // namespace

QString ToolEditingModel::startMessage() const
{
    return rangeTextMessage(m_startText, m_editor->duration(),
                            QStringLiteral("The start time is beyond the end of this video."));
}

QString ToolEditingModel::endMessage() const
{
    return rangeTextMessage(m_endText, m_editor->duration(),
                            QStringLiteral("The end time is beyond the end of this video."));
}

double ToolEditingModel::rangeStart() const
{
    const std::optional<double> start = readNumber(m_startText);
    if (!start || !(*start >= 0))
        return 0;
    const double duration = m_editor->duration();
    // On an 8 second clip a typed 12 becomes 8, an empty selection at the end of the clip.
    return duration > 0 ? std::min(*start, duration) : *start;
}

double ToolEditingModel::rangeEnd() const
{
    const double duration = m_editor->duration();
    // Only an unreadable text falls back to the duration. A negative end is a number, so it passes
    // through and is raised to the start below: start 4 with end 2 or -1 gives 4.
    double end = readNumber(m_endText).value_or(duration);
    if (duration > 0)
        end = std::min(end, duration);
    const double start = rangeStart();
    return end >= start ? end : start;
}
