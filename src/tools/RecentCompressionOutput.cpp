/*
 * Keeps the list of recent compression outputs in the settings store as compact JSON. Storing
 * encodes the list and sets it under one key; loading reads that key, decodes it and cuts the
 * result to the limit. Decoding is all or nothing: one malformed entry rejects the whole array,
 * and loading then gives an empty list.
 */
#include "tools/RecentCompressionOutput.h"

#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC, the stored dates' origin.
constexpr double kReferenceOffset = 978307200.0;

// A JSON number that is a whole 64-bit value.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Doubles hold every whole number up to 2^53, about 9.007e15. The bound stays just below that,
    // so the cast is exact and cannot overflow; 12.5 is refused for its fraction.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

bool RecentCompressionOutput::exists() const
{
    // The empty path is ruled out first; QFileInfo::exists also accepts a folder, so true does not
    // prove a regular file.
    return !path.isEmpty() && QFileInfo::exists(path);
}

namespace recentcompressionoutputs {

QString settingsKey()
{
    return platform::settingskeys::recentCompressionOutputs;
}

QByteArray encode(const QList<RecentCompressionOutput>& outputs)
{
    QJsonArray array;
    for (const RecentCompressionOutput& output : outputs) {
        QJsonObject object;
        // Without braces the text has 36 characters, the length decode insists on.
        object.insert(QStringLiteral("id"), output.id.toString(QUuid::WithoutBraces).toUpper());
        object.insert(QStringLiteral("path"), output.path);
        // Milliseconds become fractional seconds from the 2001 origin: 978307201500 ms is written
        // as 1.5.
        object.insert(QStringLiteral("createdAt"), output.createdAt.toMSecsSinceEpoch() / 1000.0 - kReferenceOffset);
        object.insert(QStringLiteral("bytes"), output.bytes);
        if (output.originalBytes)
            object.insert(QStringLiteral("originalBytes"), *output.originalBytes);
        object.insert(QStringLiteral("quality"), output.quality);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<RecentCompressionOutput>> decode(const QByteArray& data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<RecentCompressionOutput> outputs;
    for (const QJsonValue& entry : document.array()) {
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject object = entry.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue path = object.value(QStringLiteral("path"));
        const QJsonValue createdAt = object.value(QStringLiteral("createdAt"));
        const QJsonValue quality = object.value(QStringLiteral("quality"));
        const std::optional<qint64> bytes = wholeNumber(object.value(QStringLiteral("bytes")));
        if (!id.isString() || !path.isString() || !createdAt.isDouble() || !quality.isString() || !bytes)
            return std::nullopt;
        const QString idText = id.toString();
        const QUuid uuid = QUuid::fromString(idText);
        // fromString gives a null id for text it cannot read, and also takes the braced form; the
        // length check refuses that one, which has 38 characters.
        if (idText.size() != 36 || uuid.isNull())
            return std::nullopt;
        RecentCompressionOutput output;
        output.id = uuid;
        output.path = path.toString();
        const double seconds = createdAt.toDouble() + kReferenceOffset;
        if (!std::isfinite(seconds))
            return std::nullopt;
        // Adding the offset in floating point can land a hair beside the whole millisecond, so the
        // product is rounded; truncation could lose one and make a reloaded entry differ from the
        // stored one.
        output.createdAt = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)), Qt::UTC);
        output.bytes = *bytes;
        const QJsonValue original = object.value(QStringLiteral("originalBytes"));
        if (!original.isUndefined() && !original.isNull()) {
            const std::optional<qint64> originalBytes = wholeNumber(original);
            if (!originalBytes)
                return std::nullopt;
            output.originalBytes = originalBytes;
        }
        output.quality = quality.toString();
        outputs << output;
    }
    return outputs;
}

QList<RecentCompressionOutput> load()
{
    const QVariant stored = platform::SettingsStore::shared().value(settingsKey());
    if (!stored.isValid())
        return {};
    const std::optional<QList<RecentCompressionOutput>> outputs = decode(stored.toByteArray());
    if (!outputs)
        return {};
    // The limit is applied only here: store writes as many entries as it is given. As the newest
    // come first, the oldest fall away.
    return outputs->mid(0, kLimit);
}

void store(const QList<RecentCompressionOutput>& outputs)
{
    platform::SettingsStore::shared().setValue(settingsKey(), encode(outputs));
}

void clear()
{
    platform::SettingsStore::shared().remove(settingsKey());
}

} // namespace recentcompressionoutputs
