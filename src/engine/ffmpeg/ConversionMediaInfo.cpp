/*
 * Turns ffprobe's JSON into a ConversionMediaInfo and answers questions about codecs, size and
 * playability from it. fromProbeReport throws when the report's structure is unusable, while the
 * small readers above it turn a missing or malformed field into an absent value, so one odd field
 * does not fail the whole read. It picks streams twice: the first video stream, cover art
 * included, fills the codec fields, and the first one that is not cover art fills the playback
 * fields. The remaining methods only read the finished record.
 */
#include "engine/ffmpeg/ConversionMediaInfo.h"

#include "engine/common/DownloadError.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Shared by the structural checks in fromProbeReport, so each of them reports the same text.
const QString kUnreadableMedia = QStringLiteral("This file does not contain readable media.");

// Distinguishes a missing or non-text field from an empty string, which toString alone would not.
std::optional<QString> textField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON integer that fits an int; anything else (text, fractions, huge values) counts as missing.
std::optional<int> integerField(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    // JSON numbers arrive as doubles, which hold each int exactly. The range is checked before the
    // cast because converting an out-of-range double to int is undefined.
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number))
        return std::nullopt;
    if (number < double(std::numeric_limits<int>::min()) || number > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(number);
}

// A base-10 integer written as text: an optional sign and digits only, within 64 bits. ffprobe writes
// "N/A" for unknown values; that and anything else malformed counts as missing.
std::optional<qint64> decimalIntegerText(const QJsonObject& object, const QString& key)
{
    const auto text = textField(object, key);
    if (!text || text->isEmpty())
        return std::nullopt;
    qsizetype index = 0;
    bool negative = false;
    if (text->at(0) == QLatin1Char('+') || text->at(0) == QLatin1Char('-')) {
        negative = text->at(0) == QLatin1Char('-');
        index = 1;
    }
    // A sign with no digits after it is not a number.
    if (index >= text->size())
        return std::nullopt;
    quint64 magnitude = 0;
    // The negative range reaches one further than the positive one, so the limit depends on the
    // sign.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint64>::max()) + 1 : quint64(std::numeric_limits<qint64>::max());
    for (; index < text->size(); ++index) {
        const QChar c = text->at(index);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - '0');
        // Tests for overflow before multiplying. With the positive limit 9223372036854775807 and
        // 922337203685477580 read so far, a final 7 still fits, but for 8 the right side drops to
        // 922337203685477579 and the text is rejected.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The smallest qint64 has no positive counterpart, so it is returned directly instead of by
    // negating a value that does not fit.
    if (negative)
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                            : -qint64(magnitude);
    return qint64(magnitude);
}

// A decimal number written as text, read without regard to the process locale. Not-a-number and
// infinite values count as missing.
std::optional<double> decimalNumberText(const QJsonObject& object, const QString& key)
{
    const auto text = textField(object, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double number = text->trimmed().toLatin1().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// The playback fields read ffprobe's numbers leniently: a number or its text ("12.345000"), read without
// regard to the process locale; "N/A" and malformed values count as unknown.
std::optional<double> playbackNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// "30000/1001" or "25/1"; "0/0" and malformed text count as unknown.
std::optional<double> rateText(const QJsonValue& value)
{
    // A value that is not text becomes an empty string here, has no slash and so counts as
    // unknown.
    const QString text = value.toString();
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    // Rejects both a missing slash (-1) and a missing numerator (0).
    if (slash <= 0)
        return std::nullopt;
    bool okNumerator = false;
    bool okDenominator = false;
    const double numerator = QLocale::c().toDouble(text.left(slash), &okNumerator);
    const double denominator = QLocale::c().toDouble(text.mid(slash + 1), &okDenominator);
    // Requiring both parts to be positive also rules out the division by zero in "0/0".
    if (!okNumerator || !okDenominator || numerator <= 0 || denominator <= 0)
        return std::nullopt;
    const double rate = numerator / denominator;
    // "30000/1001" gives about 29.97 and passes; "90000/1" is above the limit of 1000 and counts
    // as unknown.
    if (!std::isfinite(rate) || rate <= 0 || rate > 1000)
        return std::nullopt;
    return rate;
}

// Zero and negative lengths become absent, so callers can fall back to another source with a plain
// test.
std::optional<double> positive(std::optional<double> value)
{
    return value && *value > 0 ? value : std::nullopt;
}

// Rounds to the nearest quarter turn and wraps it into 0 to 270. For -90 the quarter is -1, and -1
// % 4 stays -1 in C++, so 4 is added before the second remainder: 3, hence 270. For 450 the
// quarter is 5, which gives 90.
int normalisedRotation(double degrees)
{
    const long quarter = std::lround(degrees / 90.0);
    return int(((quarter % 4) + 4) % 4) * 90;
}

// The display rotation: the display matrix side data (ffmpeg 5 and later) or the older "rotate" tag. The
// side data gives the angle counter-clockwise, the tag clockwise; both describe the same turn.
int streamRotation(const QJsonObject& stream)
{
    const QJsonArray sideData = stream.value(QStringLiteral("side_data_list")).toArray();
    // The first entry with a readable rotation decides, even when it is 0; the tag is read only if
    // there is none. The sign is flipped to get a clockwise angle, so side data of -90 and a tag
    // of 90 both give 90.
    for (const QJsonValue& entry : sideData) {
        const auto rotation = playbackNumber(entry.toObject().value(QStringLiteral("rotation")));
        if (rotation)
            return normalisedRotation(-*rotation);
    }
    const auto tag = playbackNumber(stream.value(QStringLiteral("tags")).toObject().value(QStringLiteral("rotate")));
    return tag ? normalisedRotation(*tag) : 0;
}

// ffprobe marks an embedded cover as a video stream with attached_pic set to 1. Missing objects or
// keys read as 0, so an unmarked stream counts as a moving picture.
bool isCoverArt(const QJsonObject& stream)
{
    return stream.value(QStringLiteral("disposition")).toObject().value(QStringLiteral("attached_pic")).toInt() == 1;
}

} // namespace

QSize ConversionMediaInfo::displaySize() const
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {};
    // The remainder is 90 for both 90 and 270, so 1920×1080 turned either way is shown as
    // 1080×1920.
    return rotation % 180 == 90 ? QSize(pictureHeight, pictureWidth) : QSize(pictureWidth, pictureHeight);
}

std::optional<double> ConversionMediaInfo::videoLength() const
{
    // pictureDuration was already filtered when the report was read, but duration is stored as
    // reported and may be zero or negative, so it is filtered here.
    return pictureDuration ? pictureDuration : positive(duration);
}

bool ConversionMediaInfo::compatibleH264() const
{
    return videoCodec && pixelFormat && *videoCodec == QLatin1String("h264") &&
           (*pixelFormat == QLatin1String("yuv420p") || *pixelFormat == QLatin1String("yuvj420p"));
}

bool ConversionMediaInfo::compatibleHEVC() const
{
    return videoCodec && pixelFormat && *videoCodec == QLatin1String("hevc") &&
           (*pixelFormat == QLatin1String("yuv420p") || *pixelFormat == QLatin1String("yuv420p10le"));
}

// Each test can only rule the file out until the audio check, so extension, container and video
// must all fit. The extension is judged as well as the probed container: an .mkv name is refused
// even if the content is MP4.
bool ConversionMediaInfo::isPlayableVideo(const QString& path) const
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension != QLatin1String("mp4") && extension != QLatin1String("m4v") && extension != QLatin1String("mov"))
        return false;
    if (!containerFormats.contains(QLatin1String("mov")) && !containerFormats.contains(QLatin1String("mp4")))
        return false;
    if (!compatibleH264() && !compatibleHEVC())
        return false;
    if (!audioCodec)
        return true;
    const QString& audio = *audioCodec;
    if (audio == QLatin1String("aac") || audio == QLatin1String("mp3") || audio == QLatin1String("alac"))
        return true;
    // PCM is accepted by extension, so the same streams pass as .mov and fail as .mp4.
    return extension == QLatin1String("mov") &&
           (audio == QLatin1String("pcm_s16le") || audio == QLatin1String("pcm_s24le"));
}

ConversionMediaInfo ConversionMediaInfo::fromProbeReport(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error(parseError.errorString().toStdString());
    if (!document.isObject())
        throw DownloadError::commandFailed(kUnreadableMedia);
    const QJsonObject root = document.object();
    const QJsonValue streamsValue = root.value(QStringLiteral("streams"));
    if (!streamsValue.isArray())
        throw DownloadError::commandFailed(kUnreadableMedia);
    const QJsonArray streams = streamsValue.toArray();
    if (streams.isEmpty())
        throw DownloadError::commandFailed(kUnreadableMedia);

    // video and picture can be different streams. In an MP3 with a cover, video is the cover and
    // picture stays empty, so videoCodec is set while hasPicture is false.
    std::optional<QJsonObject> video;
    std::optional<QJsonObject> audio;
    std::optional<QJsonObject> picture;
    for (const QJsonValue& element : streams) {
        // A stream entry that is not an object makes the report unusable, whereas one without a
        // codec_type is just skipped.
        if (!element.isObject())
            throw DownloadError::commandFailed(kUnreadableMedia);
        const QJsonObject stream = element.toObject();
        const auto type = textField(stream, QStringLiteral("codec_type"));
        if (!type)
            continue;
        if (*type == QLatin1String("video")) {
            if (!video)
                video = stream;
            if (!picture && !isCoverArt(stream))
                picture = stream;
        } else if (*type == QLatin1String("audio") && !audio) {
            audio = stream;
        }
    }
    const QJsonValue formatValue = root.value(QStringLiteral("format"));
    // Without a format object the lookups below find nothing, and the container's fields stay
    // empty.
    const QJsonObject format = formatValue.isObject() ? formatValue.toObject() : QJsonObject();

    ConversionMediaInfo info;
    if (const auto names = textField(format, QStringLiteral("format_name")))
        info.containerFormats = names->split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (video) {
        info.videoCodec = textField(*video, QStringLiteral("codec_name"));
        info.pixelFormat = textField(*video, QStringLiteral("pix_fmt"));
        info.width = integerField(*video, QStringLiteral("width"));
        info.height = integerField(*video, QStringLiteral("height"));
    }
    if (audio) {
        info.audioCodec = textField(*audio, QStringLiteral("codec_name"));
        info.audioBitRate = decimalIntegerText(*audio, QStringLiteral("bit_rate"));
        info.audioDuration = positive(playbackNumber(audio->value(QStringLiteral("duration"))));
    }
    info.duration = decimalNumberText(format, QStringLiteral("duration"));
    info.bitRate = decimalIntegerText(format, QStringLiteral("bit_rate"));

    // Set from the stream itself, so it holds even when the audio codec's name is missing.
    info.hasAudio = audio.has_value();
    if (picture) {
        info.hasPicture = true;
        // toInt gives 0 for a missing or non-integer size, and negative sizes are raised to 0,
        // which displaySize treats as no size.
        info.pictureWidth = qMax(0, picture->value(QStringLiteral("width")).toInt());
        info.pictureHeight = qMax(0, picture->value(QStringLiteral("height")).toInt());
        info.rotation = streamRotation(*picture);
        info.frameRate = rateText(picture->value(QStringLiteral("avg_frame_rate")));
        // The average rate is preferred; when it is unknown, such as "0/0", the stream's base rate
        // stands in.
        if (!info.frameRate)
            info.frameRate = rateText(picture->value(QStringLiteral("r_frame_rate")));
        info.pictureDuration = positive(playbackNumber(picture->value(QStringLiteral("duration"))));
    }
    return info;
}
