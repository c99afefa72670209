/*
 * Stores the option values and announces their changes; the setters do no range checks, so a
 * reader gets whatever was set. Only the segment length is kept as text, and it is judged when
 * segmentMessage is asked for.
 */
#include "tools/ToolOptionsModel.h"

#include "platform/SetIfChanged.h"
#include "tools/ToolEditingModel.h"

#include <QSize>

#include <optional>

ToolOptionsModel::ToolOptionsModel(QObject* parent) : QObject(parent) {}

void ToolOptionsModel::setSpeed(double value)
{
    if (platform::setIfChanged(m_speed, value))
        Q_EMIT speedChanged();
}

void ToolOptionsModel::setTrimMode(TrimMode value)
{
    if (platform::setIfChanged(m_trimMode, value))
        Q_EMIT trimModeChanged();
}

void ToolOptionsModel::setSegmentText(const QString& value)
{
    if (platform::setIfChanged(m_segmentText, value))
        Q_EMIT segmentTextChanged();
}

QString ToolOptionsModel::segmentMessage() const
{
    // Uses the same parser as the range fields. Empty text fails to parse, while "0" and "-5"
    // parse but fail the comparison; they all get the same message.
    const std::optional<double> length = ToolEditingModel::readNumber(m_segmentText);
    if (length && *length > 0)
        return {};
    return QStringLiteral("Enter a segment length greater than zero.");
}

void ToolOptionsModel::setCanvas(OutputCanvas value)
{
    if (platform::setIfChanged(m_canvas, value))
        Q_EMIT canvasChanged();
}

double ToolOptionsModel::canvasRatio() const
{
    const QSize size = outputcanvas::size(m_canvas);
    // Both sides are converted before dividing, since whole-number division would turn 1920 by
    // 1080 into 1 instead of about 1.78. The canvas height must not be zero.
    return double(size.width()) / double(size.height());
}

void ToolOptionsModel::setSubtitleMode(SubtitleMode value)
{
    if (platform::setIfChanged(m_subtitleMode, value))
        Q_EMIT subtitleModeChanged();
}

void ToolOptionsModel::setCleanup(AudioCleanup value)
{
    if (platform::setIfChanged(m_cleanup, value))
        Q_EMIT cleanupChanged();
}

void ToolOptionsModel::setGifWidth(int value)
{
    if (platform::setIfChanged(m_gifWidth, value))
        Q_EMIT gifWidthChanged();
}

void ToolOptionsModel::setGifFPS(int value)
{
    if (platform::setIfChanged(m_gifFPS, value))
        Q_EMIT gifFPSChanged();
}
