/*
 * Defines what a download recipe means: the texts its choices are stored and shown as, the file
 * name template they lead to, which video formats its options admit, and the JSON form of a recipe
 * list. encode() and decode() are counterparts and share the raw values and the UUID text form, so
 * a change to one side has to be matched on the other. Decoding runs from the list through
 * decodeRecipe() to decodeOptions(), and a failure at any depth makes the whole result absent. The
 * size cap passes through maximumBytes(), which both the summary and the format matching use.
 */
#include "model/Recipes.h"

#include "engine/common/ByteText.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cmath>

namespace RecipeFileTypes {

// These texts are written into the stored recipes. Renaming one makes lists saved with the old
// text undecodable.
QString rawValue(RecipeFileType type)
{
    switch (type) {
    case RecipeFileType::original:
        return QStringLiteral("original");
    case RecipeFileType::mp4:
        return QStringLiteral("mp4");
    case RecipeFileType::mp3:
        return QStringLiteral("mp3");
    }
    return {};
}

// Searches through rawValue(), so the two directions cannot drift apart. The comparison is
// case-sensitive, and a type left out of allCases would never be found.
std::optional<RecipeFileType> fromRawValue(const QString& text)
{
    for (RecipeFileType type : allCases) {
        if (rawValue(type) == text)
            return type;
    }
    return std::nullopt;
}

QString title(RecipeFileType type)
{
    switch (type) {
    case RecipeFileType::original:
        return QStringLiteral("Original quality");
    case RecipeFileType::mp4:
        return QStringLiteral("MP4 \u00B7 any player compatible");
    case RecipeFileType::mp3:
        return QStringLiteral("MP3 \u00B7 audio only");
    }
    return {};
}

} // namespace RecipeFileTypes

namespace RecipeNamings {

// Stored text as well, so the same rule applies: existing values must keep their spelling.
QString rawValue(RecipeNaming naming)
{
    switch (naming) {
    case RecipeNaming::title:
        return QStringLiteral("title");
    case RecipeNaming::creator:
        return QStringLiteral("creator");
    case RecipeNaming::date:
        return QStringLiteral("date");
    }
    return {};
}

std::optional<RecipeNaming> fromRawValue(const QString& text)
{
    for (RecipeNaming naming : allCases) {
        if (rawValue(naming) == text)
            return naming;
    }
    return std::nullopt;
}

QString title(RecipeNaming naming)
{
    switch (naming) {
    case RecipeNaming::title:
        return QStringLiteral("Video title");
    case RecipeNaming::creator:
        return QStringLiteral("Creator + title");
    case RecipeNaming::date:
        return QStringLiteral("Upload date + title");
    }
    return {};
}

// Builds a yt-dlp output template. The variant is reduced to ASCII letters, digits, "-", "_" and
// "." so that a "%" in it cannot start a template field and a "/" cannot start a folder:
// "1080p/mp4" becomes "1080p_mp4". The title is cut by bytes, not characters.
QString templateFor(RecipeNaming naming, const QString& variant)
{
    QString cleaned;
    // One character per Unicode scalar: a surrogate pair is one scalar and becomes one "_"; an unpaired
    // surrogate also counts as one.
    for (qsizetype i = 0; i < variant.size(); ++i) {
        const QChar c = variant.at(i);
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                          u == '_' || u == '.';
        if (keep) {
            cleaned.append(c);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < variant.size() && variant.at(i + 1).isLowSurrogate())
            ++i;
        cleaned.append(QLatin1Char('_'));
    }
    const QString base = QStringLiteral("%(title).120B [%(id)s] [") + cleaned + QStringLiteral("].%(ext)s");
    switch (naming) {
    case RecipeNaming::title:
        return base;
    case RecipeNaming::creator:
        // Takes the uploader, else the channel, else the fixed text after the bar.
        return QStringLiteral("%(uploader,channel|Unknown creator).40B - ") + base;
    case RecipeNaming::date:
        // Reformats the date, so 20240131 appears as 2024-01-31 and file names sort by day.
        return QStringLiteral("%(upload_date>%Y-%m-%d|Unknown date)s - ") + base;
    }
    return base;
}

} // namespace RecipeNamings

std::optional<qint64> RecipeOptions::maximumBytes() const
{
    // A cap outside 1 to 1,000,000 counts as no cap at all. The upper bound also keeps the product
    // at 10^12 or less, far inside 64 bits; 500 gives 500,000,000.
    if (!maximumMB || *maximumMB < 1 || *maximumMB > 1'000'000)
        return std::nullopt;
    return *maximumMB * 1'000'000;
}

QString RecipeOptions::summary() const
{
    QStringList parts;
    // Height is left out for MP3, where it says nothing about the result. A height of 1080 with
    // MP4, no cap and language "en" reads "Up to 1080p · MP4 · EN subtitles".
    if (fileType == RecipeFileType::mp3) {
        parts << QStringLiteral("Audio only") << QStringLiteral("MP3");
    } else {
        parts << (maximumHeight != 0 ? QStringLiteral("Up to %1p").arg(maximumHeight)
                                     : QStringLiteral("Best available"));
        parts << (fileType == RecipeFileType::original ? QStringLiteral("Original") : QStringLiteral("MP4"));
    }
    if (const auto bytes = maximumBytes())
        parts << QStringLiteral("Under ") + ByteText::size(*bytes);
    if (!subtitleLanguage.isEmpty())
        parts << subtitleLanguage.toUpper() + QStringLiteral(" subtitles");
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<qint64> totalSourceBytes(const VideoFormat& format)
{
    if (!format.exactBytes)
        return std::nullopt;
    // A format that carries its own audio, or names no separate audio format, is complete by
    // itself. Otherwise both sizes must be known, since a partial sum would understate the
    // download.
    if (format.hasAudio || !format.audioFormatID)
        return format.exactBytes;
    if (!format.exactAudioBytes)
        return std::nullopt;
    qint64 total = 0;
    if (qAddOverflow(*format.exactBytes, *format.exactAudioBytes, &total))
        return std::nullopt;
    return total;
}

namespace {

// Steps of the match shared by matches() and availableFormats(): height, MP4, size.
bool fitsHeightTypeAndSize(const RecipeOptions& options, const VideoFormat& format)
{
    // Zero means no height limit. A limit of 1080 admits 1080 and 720 and rejects 1440.
    if (options.maximumHeight != 0 && options.maximumHeight < format.height)
        return false;
    if (options.fileType == RecipeFileType::mp4 && !format.directMP4)
        return false;
    const auto limit = options.maximumBytes();
    if (!limit)
        return true;
    const auto total = totalSourceBytes(format);
    // Under a cap, an unknown total is a rejection. With a cap of 100 MB, 90,000,000 video bytes
    // plus 12,000,000 audio bytes make 102,000,000 and do not fit.
    return total && *total <= *limit;
}

} // namespace

bool RecipeOptions::matches(const VideoFormat& format) const
{
    // MP3 options match no video format. availableFormats() calls the shared helper directly and
    // so still lists formats for them.
    if (fileType == RecipeFileType::mp3)
        return false;
    return fitsHeightTypeAndSize(*this, format);
}

QList<VideoFormat> RecipeOptions::availableFormats(const VideoInfo& info) const
{
    QList<VideoFormat> result;
    QSet<int> heights;
    for (const VideoFormat& format : info.recipeFormats) {
        // The first fitting format of each height wins, so the order of recipeFormats decides. The
        // height is recorded only after a fit: a 1080 format over the cap does not block a smaller
        // 1080 one behind it.
        if (!fitsHeightTypeAndSize(*this, format) || heights.contains(format.height))
            continue;
        heights.insert(format.height);
        result.append(format);
    }
    return result;
}

QString DownloadRecipe::defaultFolderPath()
{
    return QDir::homePath() + QStringLiteral("/Downloads");
}

std::optional<QUuid> parseUuidStrict(const QString& text)
{
    // The anchors demand the bare hyphenated form, with no braces, spaces or trailing newline,
    // which is narrower than what QUuid::fromString() accepts.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString() signals failure with a null id, so a null result is valid only when the text
    // itself spells the null UUID.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString uuidText(const QUuid& id)
{
    // This form satisfies parseUuidStrict(), so a written id can be read back.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

namespace RecipeStore {

QByteArray encode(const QList<DownloadRecipe>& recipes)
{
    QJsonArray array;
    for (const DownloadRecipe& recipe : recipes) {
        QJsonObject options{
            {QStringLiteral("maximumHeight"), recipe.options.maximumHeight},
            {QStringLiteral("fileType"), RecipeFileTypes::rawValue(recipe.options.fileType)},
            {QStringLiteral("subtitleLanguage"), recipe.options.subtitleLanguage},
            {QStringLiteral("naming"), RecipeNamings::rawValue(recipe.options.naming)},
        };
        // Without a cap the key is omitted; decodeOptions() reads a missing key as no cap.
        if (recipe.options.maximumMB)
            options.insert(QStringLiteral("maximumMB"), *recipe.options.maximumMB);
        array.append(QJsonObject{
            {QStringLiteral("id"), uuidText(recipe.id)},
            {QStringLiteral("name"), recipe.name},
            {QStringLiteral("symbol"), recipe.symbol},
            {QStringLiteral("folderPath"), recipe.folderPath},
            {QStringLiteral("options"), options},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

namespace {

std::optional<QString> stringValue(const QJsonObject& object, const QString& key)
{
    // The type check separates a missing or non-string value from an empty string, which is valid;
    // toString() alone would return an empty string for both.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON number holding a whole value that fits a 64-bit integer. 1080.0 is accepted as 1080, 1.5 and
// 1e300 are not.
std::optional<qint64> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bounds are -2^63 inclusive and 2^63 exclusive, since the largest 64-bit integer is 2^63
    // - 1.
    if (!std::isfinite(number) || std::floor(number) != number || number < -9223372036854775808.0 ||
        number >= 9223372036854775808.0)
        return std::nullopt;
    // Reads the integer from the JSON value rather than from the double, which cannot represent
    // every whole number above 2^53, such as 9007199254740993.
    return value.toInteger(static_cast<qint64>(number));
}

std::optional<RecipeOptions> decodeOptions(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    RecipeOptions options;
    const auto height = integerValue(object.value(QStringLiteral("maximumHeight")));
    const auto fileTypeText = stringValue(object, QStringLiteral("fileType"));
    const auto language = stringValue(object, QStringLiteral("subtitleLanguage"));
    const auto namingText = stringValue(object, QStringLiteral("naming"));
    if (!height || !fileTypeText || !language || !namingText)
        return std::nullopt;
    const auto fileType = RecipeFileTypes::fromRawValue(*fileTypeText);
    const auto naming = RecipeNamings::fromRawValue(*namingText);
    if (!fileType || !naming)
        return std::nullopt;
    const QJsonValue cap = object.value(QStringLiteral("maximumMB"));
    // Missing and null both mean no cap, but a value of the wrong kind, such as "500" in quotes,
    // fails the options. The range is not checked here: 0 decodes and maximumBytes() then treats
    // it as no cap.
    if (!cap.isUndefined() && !cap.isNull()) {
        const auto megabytes = integerValue(cap);
        if (!megabytes)
            return std::nullopt;
        options.maximumMB = *megabytes;
    }
    options.maximumHeight = *height;
    options.fileType = *fileType;
    options.subtitleLanguage = *language;
    options.naming = *naming;
    return options;
}

std::optional<DownloadRecipe> decodeRecipe(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto idText = stringValue(object, QStringLiteral("id"));
    const auto name = stringValue(object, QStringLiteral("name"));
    const auto symbol = stringValue(object, QStringLiteral("symbol"));
    const auto folderPath = stringValue(object, QStringLiteral("folderPath"));
    // The four texts must be present but may be empty, except the id, which has to pass the strict
    // parse below.
    if (!idText || !name || !symbol || !folderPath)
        return std::nullopt;
    const auto id = parseUuidStrict(*idText);
    const auto options = decodeOptions(object.value(QStringLiteral("options")));
    if (!id || !options)
        return std::nullopt;
    return DownloadRecipe{*id, *name, *symbol, *folderPath, *options};
}

} // namespace

std::optional<QList<DownloadRecipe>> decode(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // Empty data is a parse error and gives no result, whereas "[]" gives an empty list. Callers
    // rely on that difference to tell unreadable data from having no recipes.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<DownloadRecipe> recipes;
    const QJsonArray array = document.array();
    for (const QJsonValue& value : array) {
        const auto recipe = decodeRecipe(value);
        // One bad entry rejects the whole list. Skipping it would let the caller's next write drop
        // that recipe without keeping the original data.
        if (!recipe)
            return std::nullopt;
        recipes.append(*recipe);
    }
    return recipes;
}

} // namespace RecipeStore
