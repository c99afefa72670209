/*
 * Turns ffprobe's JSON report into one MediaFacts value. The reader walks the stream list once,
 * takes the picture facts from the first video stream that is not cover art, notes whether there
 * is sound, and then reads the container's length. The helpers above it turn loosely typed fields
 * into a number or an absent value, so an odd length or rate leaves a gap instead of failing the
 * whole read. Display size and effective length are worked out from the stored fields on demand.
 */
#include "editor/MediaFacts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace {

// ffprobe writes numbers as text ("12.345000", "N/A"); read them without regard to the process locale.
std::optional<double> numberText(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    // "N/A" fails the conversion, but text such as "inf" or "nan" can convert, hence the separate
    // finite check.
    bool ok = false;
    const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// "30000/1001" or "25/1"; "0/0" and malformed text count as unknown.
std::optional<double> rateText(const QJsonValue& value)
{
    const QString text = value.toString();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    bool okNumerator = false;
    bool okDenominator = false;
    const double numerator = QLocale::c().toDouble(text.left(slash), &okNumerator);
    const double denominator = QLocale::c().toDouble(text.mid(slash + 1), &okDenominator);
    // "0/0" stops here, before the division.
    if (!okNumerator || !okDenominator || numerator <= 0 || denominator <= 0)
        return std::nullopt;
    const double rate = numerator / denominator;
    // "30000/1001" gives about 29.97 and passes; "90000/1" lies above 1000 and counts as unknown,
    // so the caller can try its other rate field.
    if (!std::isfinite(rate) || rate <= 0 || rate > 1000)
        return std::nullopt;
    return rate;
}

// Makes a zero or negative length absent, so that videoLength() falls back to the container's
// length instead of returning 0.
std::optional<double> positive(std::optional<double> value)
{
    return value && *value > 0 ? value : std::nullopt;
}

int normalisedRotation(double degrees)
{
    const long quarter = std::lround(degrees / 90.0);
    // The remainder keeps the sign of a negative quarter, so 4 is added before reducing again: -90
    // degrees is quarter -1, then 3, which gives 270.
    return int(((quarter % 4) + 4) % 4) * 90;
}

// The display rotation: the display matrix side data (ffmpeg 5 and later) or the older "rotate" tag. The
// side data gives the angle counter-clockwise, the tag clockwise; both describe the same turn.
int streamRotation(const QJsonObject& stream)
{
    const QJsonArray sideData = stream.value(QStringLiteral("side_data_list")).toArray();
    for (const QJsonValue& entry : sideData) {
        const auto rotation = numberText(entry.toObject().value(QStringLiteral("rotation")));
        // Side data without a rotation is passed over. Negating makes the two sources agree: side
        // data of -90 and a tag of 90 both give 90.
        if (rotation)
            return normalisedRotation(-*rotation);
    }
    const auto tag = numberText(stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate")));
    return tag ? normalisedRotation(*tag) : 0;
}

} // namespace

QSize MediaFacts::displaySize() const
{
    if (width <= 0 || height <= 0)
        return {};
    // Both 90 and 270 leave 90 here, so a stored 1920 × 1080 is shown as 1080 × 1920.
    return rotation % 180 == 90 ? QSize(height, width) : QSize(width, height);
}

std::optional<double> MediaFacts::videoLength() const
{
    return videoDuration ? videoDuration : duration;
}

MediaFacts MediaFacts::fromProbeReport(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error(error.errorString().toStdString());
    const QJsonObject root = document.object();
    const QJsonArray streams = root.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty())
        throw std::runtime_error("This file does not contain readable media.");

    MediaFacts facts;
    for (const QJsonValue& value : streams) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QStringLiteral("codec_type")).toString();
        if (type == QLatin1String("audio")) {
            facts.hasAudio = true;
        } else if (type == QLatin1String("video") && !facts.hasVideo) {
            // Cover art is a picture, not a video: it has no frame rate worth playing.
            if (stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() ==
                1)
                continue;
            // Set only after the cover art check, so a real video stream listed after a cover is
            // still taken.
            facts.hasVideo = true;
            facts.width = qMax(0, stream.value(QStringLiteral("width")).toInt());
            facts.height = qMax(0, stream.value(QStringLiteral("height")).toInt());
            facts.rotation = streamRotation(stream);
            facts.frameRate = rateText(stream.value(QStringLiteral("avg_frame_rate")));
            if (!facts.frameRate)
                facts.frameRate = rateText(stream.value(QStringLiteral("r_frame_rate")));
            facts.videoDuration = positive(numberText(stream.value(QStringLiteral("duration"))));
        }
    }
    facts.duration =
        positive(numberText(root.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration"))));
    return facts;
}
