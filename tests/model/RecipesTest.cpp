/*
 * Checks download recipes from the options to the stored bytes: how options become a size cap, a
 * summary and a file name template, which formats of a video they let through, and how a recipe
 * list is written as JSON and read back. The size rules build on one another, since the cap in
 * bytes and the total source size of a format together decide whether it matches, and that in turn
 * shapes the list of formats offered. The tests work on plain values without the settings fixture
 * or an event loop, so they share no state and can run in any order. The decoding tests start from
 * one valid recipe object and change it case by case.
 */
#include "model/Recipes.h"
#include "ModelTestSupport.h"
#include "engine/common/ByteText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace modeltest;

namespace {

// The values are passed by position, so their order here must stay in step with RecipeOptions. An
// omitted mb means no cap is stored, which differs from a stored 0 even though neither limits the
// size.
RecipeOptions options(qint64 height, RecipeFileType type, std::optional<qint64> mb = std::nullopt,
                      const QString& language = QString(), RecipeNaming naming = RecipeNaming::title)
{
    return RecipeOptions{height, type, mb, language, naming};
}

} // namespace

// A cap counts megabytes of 1,000,000 bytes and holds from 1 to 1,000,000 inclusive, so 100 gives
// 100,000,000 bytes. A value outside that range is not clamped to the nearest bound: 1,000,001
// gives no cap at all, just like 0 or -5.
TEST(RecipeOptionsTest, SizeCapBounds)
{
    const struct {
        std::optional<qint64> mb;
        std::optional<qint64> bytes;
    } cases[] = {
        {std::nullopt, std::nullopt}, {0, std::nullopt}, {-5, std::nullopt},
        {1'000'001, std::nullopt},    {1, 1'000'000},    {1'000'000, 1'000'000'000'000LL},
        {100, 100'000'000},
    };
    for (const auto& c : cases) {
        RecipeOptions o;
        o.maximumMB = c.mb;
        // The -999 only labels the case without a stored value in a failure message; it is never
        // an input.
        EXPECT_EQ(o.maximumBytes(), c.bytes) << (c.mb ? *c.mb : -999);
        // The summary has to follow the effective cap and not the stored number, so a recipe
        // holding 0 or 1,000,001 must not claim a limit.
        EXPECT_EQ(o.summary().contains(QStringLiteral("Under")), c.bytes.has_value());
        // Without a cap no format is rejected for its size, even one of unknown size.
        if (!c.bytes) {
            EXPECT_TRUE(o.matches(format(QStringLiteral("a"), 720)));
        }
    }
}

// The parts come in a fixed order: height, file type, cap, subtitles. The last two disappear when
// they do not apply, while the first two stay even for default options.
TEST(RecipeOptionsTest, Summaries)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    EXPECT_EQ(RecipeOptions().summary(), QStringLiteral("Best available") + dot + QStringLiteral("Original"));
    // The size text is taken from ByteText, so this pins the number of bytes that is shown and
    // leaves its formatting to that helper.
    EXPECT_EQ(options(0, RecipeFileType::mp3, 100, QStringLiteral("en")).summary(),
              QStringLiteral("Audio only") + dot + QStringLiteral("MP3") + dot + QStringLiteral("Under ") +
                  ByteText::size(100'000'000) + dot + QStringLiteral("EN subtitles"));
    EXPECT_EQ(options(1080, RecipeFileType::mp4).summary(),
              QStringLiteral("Up to 1080p") + dot + QStringLiteral("MP4"));
    // A stored cap of 0 adds no part, and the language code is upper-cased as a whole, region
    // included.
    EXPECT_EQ(options(720, RecipeFileType::original, 0, QStringLiteral("pt-br")).summary(),
              QStringLiteral("Up to 720p") + dot + QStringLiteral("Original") + dot +
                  QStringLiteral("PT-BR subtitles"));
}

// Cleaning works on Unicode scalars, not UTF-16 units or visible characters. An emoji made of two
// units becomes one underscore, while an accent written as a separate scalar is replaced on its
// own and leaves its base letter standing.
TEST(RecipeNamingTest, TemplateCleansEachScalar)
{
    const QString e = QString::fromUtf8("\u00E9");         // é as one scalar
    const QString eCombining = QStringLiteral("e\u0301");  // e + combining accent
    const QString emoji = QString::fromUtf8("\U0001F600"); // two UTF-16 units, one scalar
    const struct {
        QString variant;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("720p-v136-a140"), QStringLiteral("720p-v136-a140")},
        {QStringLiteral("a/b c"), QStringLiteral("a_b_c")},
        {e, QStringLiteral("_")},
        {eCombining, QStringLiteral("e_")},
        {QStringLiteral("x") + emoji + QStringLiteral("y"), QStringLiteral("x_y")},
        {QStringLiteral("%(id)s[:]\t."), QStringLiteral("__id_s____.")},
        {QStringLiteral("audio-mp3"), QStringLiteral("audio-mp3")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        // The variant lands inside a yt-dlp output template, so characters with a meaning there
        // must not survive. In "%(id)s[:]\t." the percent sign, the parentheses, the brackets, the
        // colon and the tab each become one underscore and the dot stays, giving "__id_s____.".
        EXPECT_EQ(RecipeNamings::templateFor(RecipeNaming::title, c.variant),
                  QStringLiteral("%(title).120B [%(id)s] [") + c.cleaned + QStringLiteral("].%(ext)s"))
            << c.variant.toStdString();
    }
    const QString base = RecipeNamings::templateFor(RecipeNaming::title, QStringLiteral("v"));
    // The other namings only put a prefix before the title template, so the id and the variant
    // stay in the file name whichever is chosen. The text after the bar is what yt-dlp writes when
    // the video lacks the field.
    EXPECT_EQ(RecipeNamings::templateFor(RecipeNaming::creator, QStringLiteral("v")),
              QStringLiteral("%(uploader,channel|Unknown creator).40B - ") + base);
    EXPECT_EQ(RecipeNamings::templateFor(RecipeNaming::date, QStringLiteral("v")),
              QStringLiteral("%(upload_date>%Y-%m-%d|Unknown date)s - ") + base);
}

TEST(RecipeEnumsTest, TitlesAndRawValues)
{
    EXPECT_EQ(RecipeFileTypes::title(RecipeFileType::mp4), QStringLiteral("MP4 \u00B7 any player compatible"));
    EXPECT_EQ(RecipeFileTypes::title(RecipeFileType::mp3), QStringLiteral("MP3 \u00B7 audio only"));
    EXPECT_EQ(RecipeNamings::title(RecipeNaming::date), QStringLiteral("Upload date + title"));
    // Raw values are what the recipe JSON stores, so each listed case must survive the trip to
    // text and back.
    for (RecipeFileType type : RecipeFileTypes::allCases)
        EXPECT_EQ(RecipeFileTypes::fromRawValue(RecipeFileTypes::rawValue(type)), type);
    for (RecipeNaming naming : RecipeNamings::allCases)
        EXPECT_EQ(RecipeNamings::fromRawValue(RecipeNamings::rawValue(naming)), naming);
    // Matching is case-sensitive: "mp4" is a raw value, "MP4" is not.
    EXPECT_FALSE(RecipeFileTypes::fromRawValue(QStringLiteral("MP4")));
    EXPECT_FALSE(RecipeNamings::fromRawValue(QStringLiteral("Title")));
}

// The total is exact or unknown, never a guess. A separate audio size is added only when the
// format has no audio of its own and names an audio format, as in 50 + 20 = 70.
TEST(RecipeOptionsTest, TotalSourceBytes)
{
    EXPECT_EQ(totalSourceBytes(format(QStringLiteral("a"), 720)), std::nullopt);
    EXPECT_EQ(totalSourceBytes(format(QStringLiteral("a"), 720, 50)), 50);        // own audio
    EXPECT_EQ(totalSourceBytes(format(QStringLiteral("a"), 720, 50, false)), 50); // names no audio format
    EXPECT_EQ(totalSourceBytes(format(QStringLiteral("a"), 720, 50, false, QStringLiteral("140"), 20)), 70);
    // The audio format is named but only its estimated size is known. The estimate must not stand
    // in for the exact size, so the total is unknown instead of 51.
    VideoFormat estimatedAudio = format(QStringLiteral("a"), 720, 50, false, QStringLiteral("140"));
    estimatedAudio.estimatedAudioBytes = 1;
    EXPECT_EQ(totalSourceBytes(estimatedAudio), std::nullopt);
    // A sum beyond 64 bits counts as unknown.
    EXPECT_EQ(totalSourceBytes(format(QStringLiteral("a"), 720, std::numeric_limits<qint64>::max(), false,
                                      QStringLiteral("140"), 1)),
              std::nullopt);
}

// The height and size limits are both inclusive, and a height of 0 means no limit. Under a valid
// cap a format of unknown size is refused, because nothing shows that it fits.
TEST(RecipeOptionsTest, Matches)
{
    // A video-only format paired with a separate audio format; passing nullopt for audio leaves
    // that part of the size unknown.
    const auto separate = [](qint64 video, std::optional<qint64> audio) {
        return format(QStringLiteral("137"), 1080, video, false, QStringLiteral("140"), audio);
    };
    VideoFormat notDirect = format(QStringLiteral("248"), 1080, 10);
    notDirect.directMP4 = false;
    // With the estimate counted, 60,000,001 bytes would fit under the 100 MB cap, so this case
    // fails only if estimates start to count.
    VideoFormat smallEstimate = separate(60'000'000, std::nullopt);
    smallEstimate.estimatedAudioBytes = 1;
    const struct {
        const char* name;
        RecipeOptions options;
        VideoFormat format;
        bool expected;
    } cases[] = {
        {"height equal passes", options(1080, RecipeFileType::original), format(QStringLiteral("a"), 1080), true},
        {"height above fails", options(1080, RecipeFileType::original), format(QStringLiteral("a"), 1081), false},
        {"no height limit", options(0, RecipeFileType::original), format(QStringLiteral("a"), 4320), true},
        {"mp3 admits no video", options(0, RecipeFileType::mp3), format(QStringLiteral("a"), 360, 1), false},
        {"mp4 needs direct", options(0, RecipeFileType::mp4), notDirect, false},
        {"original takes any", options(0, RecipeFileType::original), notDirect, true},
        {"cap: sum equal passes", options(0, RecipeFileType::original, 100), separate(60'000'000, 40'000'000), true},
        {"cap: sum above fails", options(0, RecipeFileType::original, 100), separate(60'000'000, 40'000'001), false},
        {"cap: unknown audio fails", options(0, RecipeFileType::original, 100), smallEstimate, false},
        {"cap: own audio by exact", options(0, RecipeFileType::original, 100),
         format(QStringLiteral("a"), 720, 100'000'000), true},
        {"cap: unknown size fails", options(0, RecipeFileType::original, 100), format(QStringLiteral("a"), 720), false},
        {"out of range cap ignored", options(0, RecipeFileType::original, 1'000'001), format(QStringLiteral("a"), 720),
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.options.matches(c.format), c.expected) << c.name;
}

// Unsuitable formats are dropped before one is picked per height, so a rejected first entry does
// not use up its height. Among those that fit, list order decides and not size: 136 wins over the
// smaller 398.
TEST(RecipeOptionsTest, AvailableFormatsKeepsFirstFittingPerHeight)
{
    VideoFormat big1080 = format(QStringLiteral("137"), 1080, 500'000'000);
    VideoFormat small1080 = format(QStringLiteral("399"), 1080, 90'000'000);
    VideoFormat first720 = format(QStringLiteral("136"), 720, 40'000'000);
    VideoFormat second720 = format(QStringLiteral("398"), 720, 30'000'000);
    VideoFormat webm480 = format(QStringLiteral("244"), 480, 10'000'000);
    webm480.directMP4 = false;
    const VideoInfo info = video(QStringLiteral("v"), {big1080, small1080, first720, second720, webm480});

    const auto ids = [&](const RecipeOptions& o) {
        QStringList result;
        for (const VideoFormat& f : o.availableFormats(info))
            result << f.id;
        return result;
    };
    EXPECT_EQ(ids(RecipeOptions()), (QStringList{"137", "136", "244"}));
    // At 1080, format 137 with 500,000,000 bytes exceeds the cap, so 399 with 90,000,000 takes its
    // place.
    EXPECT_EQ(ids(options(0, RecipeFileType::original, 100)), (QStringList{"399", "136", "244"}));
    // 1080 is above the height limit and 244 is not direct MP4, which leaves 136 alone.
    EXPECT_EQ(ids(options(720, RecipeFileType::mp4)), (QStringList{"136"}));
    // An mp3 recipe is filtered by height and size only.
    EXPECT_EQ(ids(options(720, RecipeFileType::mp3)), (QStringList{"136", "244"}));
    // A limit below the smallest height gives an empty list; there is no fallback to the nearest
    // format.
    EXPECT_TRUE(ids(options(240, RecipeFileType::original)).isEmpty());
}

TEST(RecipeStoreTest, RoundTrip)
{
    DownloadRecipe a;
    a.name = QStringLiteral("Everyday / \"quoted\" \u00E9");
    a.folderPath = QStringLiteral("/home/me/Videos/Everyday");
    a.options = options(1080, RecipeFileType::mp4, 100, QStringLiteral("en"), RecipeNaming::creator);
    DownloadRecipe b;
    // The cap of 0 is deliberate: it limits nothing, yet it must come back as 0 and not as a
    // missing value.
    b.options = options(0, RecipeFileType::mp3, 0, QString(), RecipeNaming::date);
    DownloadRecipe c; // no cap: the key is left out

    const QByteArray data = RecipeStore::encode({a, b, c});
    EXPECT_FALSE(data.contains('\n')); // compact
    const auto decoded = RecipeStore::decode(data);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, (QList<DownloadRecipe>{a, b, c}));

    const QJsonArray array = QJsonDocument::fromJson(data).array();
    EXPECT_EQ(array.at(0).toObject().value(QStringLiteral("id")).toString(), uuidText(a.id));
    EXPECT_EQ(uuidText(a.id), uuidText(a.id).toUpper());
    // The fallback of -1 tells a stored 0 apart from a key that was left out.
    EXPECT_EQ(
        array.at(1).toObject().value(QStringLiteral("options")).toObject().value(QStringLiteral("maximumMB")).toInt(-1),
        0);
    EXPECT_FALSE(
        array.at(2).toObject().value(QStringLiteral("options")).toObject().contains(QStringLiteral("maximumMB")));
    // The four remaining keys are height, file type, subtitle language and naming, which are
    // written even at their defaults.
    EXPECT_EQ(array.at(2).toObject().value(QStringLiteral("options")).toObject().size(), 4);
    EXPECT_EQ(RecipeStore::encode({}), QByteArray("[]"));
}

namespace {

// The baseline for the decoding cases. It has to stay acceptable as it stands, or the rejection
// cases would pass for the wrong reason.
QJsonObject validRecipeObject()
{
    return QJsonObject{
        {"id", "0f3c2a1b-4d5e-4f60-8a7b-9c0d1e2f3a4b"}, // lower case is accepted
        {"name", "Everyday"},
        {"symbol", "slider.horizontal.3"},
        {"folderPath", "/tmp/x"},
        {"options", QJsonObject{{"maximumHeight", 1080},
                                {"fileType", "mp4"},
                                {"maximumMB", 100},
                                {"subtitleLanguage", "en"},
                                {"naming", "title"}}},
    };
}

// Applies the change to the second of two recipes and returns both as one JSON document. The
// options are handed over as a separate object so that a case can edit them directly.
QByteArray documentWith(const std::function<void(QJsonObject& recipe, QJsonObject& options)>& change)
{
    QJsonObject recipe = validRecipeObject();
    QJsonObject opts = recipe.value("options").toObject();
    change(recipe, opts);
    // The options were edited as a copy and have to be put back. The check leaves them alone when
    // the case removed them or replaced them with text, since writing them back would undo that
    // change.
    if (recipe.contains("options") && recipe.value("options").isObject())
        recipe.insert("options", opts);
    // A second, valid recipe: one bad entry rejects the whole list.
    return QJsonDocument(QJsonArray{validRecipeObject(), recipe}).toJson(QJsonDocument::Compact);
}

} // namespace

// The decoder tolerates a missing or null cap and unknown keys. It also keeps an out-of-range cap
// such as -7 as stored, because ignoring it is left to the conversion into bytes.
TEST(RecipeStoreTest, AcceptedVariants)
{
    const struct {
        const char* name;
        std::function<void(QJsonObject&, QJsonObject&)> change;
        std::optional<qint64> maximumMB;
    } cases[] = {
        {"as written", [](QJsonObject&, QJsonObject&) {}, 100},
        {"missing cap", [](QJsonObject&, QJsonObject& o) { o.remove("maximumMB"); }, std::nullopt},
        {"null cap", [](QJsonObject&, QJsonObject& o) { o.insert("maximumMB", QJsonValue::Null); }, std::nullopt},
        {"out of range cap kept", [](QJsonObject&, QJsonObject& o) { o.insert("maximumMB", -7); }, -7},
        {"whole number written as double", [](QJsonObject&, QJsonObject& o) { o.insert("maximumMB", 250.0); }, 250},
        {"extra keys ignored",
         [](QJsonObject& r, QJsonObject& o) {
             r.insert("colour", "red");
             o.insert("bitrate", 3);
         },
         100},
    };
    for (const auto& c : cases) {
        const auto decoded = RecipeStore::decode(documentWith(c.change));
        ASSERT_TRUE(decoded) << c.name;
        // Both entries carry the same id, so this also shows that decoding does not merge or
        // refuse duplicates.
        ASSERT_EQ(decoded->size(), 2) << c.name;
        EXPECT_EQ(decoded->at(1).options.maximumMB, c.maximumMB) << c.name;
        EXPECT_EQ(decoded->at(1).id, QUuid::fromString(QStringLiteral("0f3c2a1b-4d5e-4f60-8a7b-9c0d1e2f3a4b")));
    }
}

// Apart from the cap, every recipe key is required and must have the right JSON type. Numbers must
// be whole and fit the integer type, so 1080.5 and 1e300 are refused and not rounded or clamped.
TEST(RecipeStoreTest, Rejections)
{
    const struct {
        const char* name;
        std::function<void(QJsonObject&, QJsonObject&)> change;
    } cases[] = {
        {"missing id", [](QJsonObject& r, QJsonObject&) { r.remove("id"); }},
        {"missing name", [](QJsonObject& r, QJsonObject&) { r.remove("name"); }},
        {"missing symbol", [](QJsonObject& r, QJsonObject&) { r.remove("symbol"); }},
        {"missing folder", [](QJsonObject& r, QJsonObject&) { r.remove("folderPath"); }},
        {"missing options", [](QJsonObject& r, QJsonObject&) { r.remove("options"); }},
        {"options not an object", [](QJsonObject& r, QJsonObject&) { r.insert("options", "x"); }},
        {"braced id", [](QJsonObject& r, QJsonObject&) { r.insert("id", "{0f3c2a1b-4d5e-4f60-8a7b-9c0d1e2f3a4b}"); }},
        {"short id", [](QJsonObject& r, QJsonObject&) { r.insert("id", "0f3c2a1b-4d5e-4f60-8a7b-9c0d1e2f3a4"); }},
        {"id without dashes", [](QJsonObject& r, QJsonObject&) { r.insert("id", "0f3c2a1b4d5e4f608a7b9c0d1e2f3a4b"); }},
        {"id as number", [](QJsonObject& r, QJsonObject&) { r.insert("id", 12); }},
        {"name as number", [](QJsonObject& r, QJsonObject&) { r.insert("name", 12); }},
        {"name null", [](QJsonObject& r, QJsonObject&) { r.insert("name", QJsonValue::Null); }},
        {"missing height", [](QJsonObject&, QJsonObject& o) { o.remove("maximumHeight"); }},
        {"height as text", [](QJsonObject&, QJsonObject& o) { o.insert("maximumHeight", "1080"); }},
        {"height fractional", [](QJsonObject&, QJsonObject& o) { o.insert("maximumHeight", 1080.5); }},
        {"height bool", [](QJsonObject&, QJsonObject& o) { o.insert("maximumHeight", true); }},
        {"unknown file type", [](QJsonObject&, QJsonObject& o) { o.insert("fileType", "webm"); }},
        {"file type wrong case", [](QJsonObject&, QJsonObject& o) { o.insert("fileType", "MP4"); }},
        {"missing file type", [](QJsonObject&, QJsonObject& o) { o.remove("fileType"); }},
        {"cap fractional", [](QJsonObject&, QJsonObject& o) { o.insert("maximumMB", 1.5); }},
        {"cap as text", [](QJsonObject&, QJsonObject& o) { o.insert("maximumMB", "100"); }},
        {"cap huge", [](QJsonObject&, QJsonObject& o) { o.insert("maximumMB", 1e300); }},
        {"missing language", [](QJsonObject&, QJsonObject& o) { o.remove("subtitleLanguage"); }},
        {"language null", [](QJsonObject&, QJsonObject& o) { o.insert("subtitleLanguage", QJsonValue::Null); }},
        {"unknown naming", [](QJsonObject&, QJsonObject& o) { o.insert("naming", "channel"); }},
        {"missing naming", [](QJsonObject&, QJsonObject& o) { o.remove("naming"); }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(RecipeStore::decode(documentWith(c.change))) << c.name;

    // The document itself must be one JSON array of objects: another top-level type, an entry that
    // is no object, or text after the array fails the whole decode.
    for (const QByteArray& document : {QByteArray("{}"), QByteArray("[1]"), QByteArray("[null]"),
                                       QByteArray("not json"), QByteArray("[] x"), QByteArray("")}) {
        EXPECT_FALSE(RecipeStore::decode(document)) << document.toStdString();
    }
}

// Parsing takes upper and lower case, and writing gives upper case, so an id has one text form
// however it was read.
TEST(UuidTextTest, StrictParsing)
{
    const QString upper = QStringLiteral("0F3C2A1B-4D5E-4F60-8A7B-9C0D1E2F3A4B");
    EXPECT_EQ(parseUuidStrict(upper), QUuid::fromString(upper));
    EXPECT_EQ(parseUuidStrict(upper.toLower()), QUuid::fromString(upper));
    EXPECT_EQ(uuidText(*parseUuidStrict(upper.toLower())), upper);
    // QUuid's own parser accepts braces, so the strict one has to refuse them itself. Surrounding
    // white space is not trimmed, and the last entry has the right shape but ends in G, which is
    // no hex digit.
    for (const QString& bad :
         {QStringLiteral("{") + upper + QStringLiteral("}"), QStringLiteral(" ") + upper, upper + QStringLiteral("\n"),
          QStringLiteral("not-a-uuid"), QString(), QStringLiteral("0F3C2A1B-4D5E-4F60-8A7B-9C0D1E2F3A4G")})
        EXPECT_FALSE(parseUuidStrict(bad)) << bad.toStdString();
}
