/*
 * Feeds yt-dlp answers in JSON form to the analysis code and checks which formats it keeps, how it
 * ranks them, which audio it pairs with them and what sizes and labels come out. The helpers parse
 * a literal, hand it to videoInfo with a link and reduce the result to ids or to one format. In
 * the result, formats holds the best entry per height, while recipeFormats holds every usable
 * video format in ranked order. Other tests call number, sourceSize and DownloadFormatPolicy
 * directly, where a table of small inputs says more than a whole answer. The last tests use
 * answers saved on disk, so nothing here starts yt-dlp or needs a network.
 */
#include "EngineTestPrinters.h"
#include "engine/ytdlp/DownloadFormatPolicy.h"
#include "engine/ytdlp/LinkAnalysis.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace YTDLPService;

namespace {

// A syntax error is reported together with the text but does not stop the test: the document is
// then null and object() gives an empty object, so the checks that follow run on an empty answer.
// Valid JSON whose top level is an array also ends up as an empty object.
QJsonObject parse(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << json;
    return document.object();
}

// The link matters only where the answer names no extractor, because the site then comes from the
// link's host. Tests about formats can therefore leave it at the default.
VideoInfo analyse(const char* json, const QString& link = QStringLiteral("https://media.example.org/watch/1"))
{
    return videoInfo(parse(json), QUrl(link));
}

// Keeps the order of the list, so one comparison against the result checks the selection and the
// ranking together.
QStringList ids(const QList<VideoFormat>& formats)
{
    QStringList result;
    for (const VideoFormat& f : formats)
        result << f.id;
    return result;
}

// The pointer refers to an element of the caller's list, so the VideoInfo must stay in a local
// variable while it is used; passing the list of a temporary would leave it dangling. An unknown
// id gives null, which callers must check before they read through it.
const VideoFormat* find(const QList<VideoFormat>& formats, const QString& id)
{
    for (const VideoFormat& f : formats) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

// The shape of a YouTube answer: separate H.264 and VP9 video, AAC (m4a) and Opus (webm) audio where Opus
// has the higher rate.
const char* kSplitStreams = R"({
  "title": "Split", "extractor_key": "Youtube", "duration": 100,
  "formats": [
    {"format_id": "140", "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.2", "abr": 129.5, "filesize": 1600000},
    {"format_id": "251", "ext": "webm", "vcodec": "none", "acodec": "opus", "abr": 160},
    {"format_id": "250", "ext": "webm", "vcodec": "none", "acodec": "opus", "abr": 70},
    {"format_id": "137", "ext": "mp4", "vcodec": "avc1.640028", "acodec": "none", "height": 1080, "fps": 30, "tbr": 4000, "filesize": 50000000},
    {"format_id": "248", "ext": "webm", "vcodec": "vp9", "acodec": "none", "height": 1080, "fps": 30, "tbr": 6000},
    {"format_id": "136", "ext": "mp4", "vcodec": "avc1.4d401f", "acodec": "none", "height": 720, "fps": 60, "tbr": 2000},
    {"format_id": "sb0", "ext": "mhtml", "vcodec": "none", "acodec": "none", "height": 90}
  ]})";

// Formats 137 and 248 share height 1080 and 30 fps, so they differ by rate and by the direct bonus
// alone: 4000 plus the bonus has to beat 6000. The audio follows the video codec, which is why the
// two pair with different tracks.
TEST(FormatScoringTest, PairsNativeVideoWithAacAndOthersWithTheHighestRate)
{
    const VideoInfo info = analyse(kSplitStreams);
    const VideoFormat* h264 = find(info.recipeFormats, QStringLiteral("137"));
    const VideoFormat* vp9 = find(info.recipeFormats, QStringLiteral("248"));
    // Has to be an ASSERT, as both pointers are read from here on.
    ASSERT_TRUE(h264 && vp9);

    EXPECT_EQ(h264->audioFormatID, QStringLiteral("140")); // AAC even though Opus has the higher rate
    EXPECT_TRUE(h264->directMP4);
    EXPECT_FALSE(h264->hasAudio);
    EXPECT_EQ(h264->outputExtension(), QStringLiteral("mp4"));
    // Copied from the filesize of format 140, the paired audio, and kept apart from the estimate
    // on the next line, which is computed even when an exact size is known.
    EXPECT_EQ(h264->exactAudioBytes, 1600000);
    EXPECT_EQ(h264->estimatedAudioBytes, 1618750); // 100 s × 129.5 kbit/s
    // Both halves have exact sizes, so these are added and the estimates ignored: 50000000 +
    // 1600000 = 51600000. The false says that the sum is not an estimate.
    EXPECT_EQ(h264->displayedSourceSize(), (DisplaySize{51600000, false}));
    // 30 fps adds nothing to the label, whereas the 60 fps of format 136 appears in its label
    // further down.
    EXPECT_EQ(h264->label(), QStringLiteral("1080p \u00B7 MP4"));

    EXPECT_EQ(vp9->audioFormatID, QStringLiteral("251")); // the highest rate, whatever its codec
    EXPECT_FALSE(vp9->directMP4);
    EXPECT_EQ(vp9->outputExtension(), QStringLiteral("mkv"));
    EXPECT_EQ(vp9->estimatedBytes, 75000000); // 100 s × 6000 kbit/s
    // 100 s × 160 kbit/s × 125 bytes per kbit = 2000000.
    EXPECT_EQ(vp9->estimatedAudioBytes, 2000000);
    // Neither half has an exact size, so the sum 75000000 + 2000000 is marked as an estimate.
    EXPECT_EQ(vp9->displayedSourceSize(), (DisplaySize{77000000, true}));

    // Per height the best score; the direct bonus outranks a higher rate. Storyboards ("vcodec" none) and
    // audio are never video formats.
    EXPECT_EQ(ids(info.formats), (QStringList{QStringLiteral("137"), QStringLiteral("136")}));
    // Height decides before score: 136 comes last because 720 is below 1080, whatever its frame
    // rate or bonus. Format 248 lost its place in formats to 137 but is still offered here.
    EXPECT_EQ(ids(info.recipeFormats),
              (QStringList{QStringLiteral("137"), QStringLiteral("248"), QStringLiteral("136")}));
    EXPECT_EQ(info.formats.at(1).label(), QStringLiteral("720p \u00B7 MP4 \u00B7 60 fps"));
    EXPECT_EQ(info.title, QStringLiteral("Split"));
    EXPECT_EQ(info.site, QStringLiteral("Youtube"));
    EXPECT_EQ(info.duration, 100.0);
}

// Runs the same pair of videos, "v" in H.264 and "w" in VP9, against different sets of audio
// formats, so that a change in the result can come from the audio alone.
TEST(FormatScoringTest, AudioChoiceRules)
{
    struct Case {
        const char* name;
        const char* json;
        // An empty value means that no separate audio format is paired, either because the answer
        // has none or because the video already carries its own sound.
        std::optional<QString> h264Audio;
        bool h264Direct;
        std::optional<QString> vp9Audio;
    };
    // Audio is native when both codec and container fit, compared without regard to case: "AAC" in
    // "M4A" passes, "aac" in webm does not. With native audio present H.264 takes it even at a
    // lower rate, as with 40 against 60 in the fourth case, where the 40 is a tbr standing in for
    // the missing abr. In the last case the Opus inside "v" rules out a direct MP4, while the
    // empty acodec of "w" counts as no sound, so "w" still gets paired.
    const Case cases[] = {
        {"no audio formats: native video counts as direct",
         R"({"formats": [{"format_id": "v", "vcodec": "avc1", "height": 360},
                         {"format_id": "w", "vcodec": "vp9", "height": 360}]})",
         std::nullopt, true, std::nullopt},
        {"only Opus: native video pairs with it and is not direct",
         R"({"formats": [{"format_id": "o", "ext": "webm", "vcodec": "none", "acodec": "opus", "abr": 50},
                         {"format_id": "v", "vcodec": "avc1", "height": 360},
                         {"format_id": "w", "vcodec": "vp9", "height": 360}]})",
         QStringLiteral("o"), false, QStringLiteral("o")},
        {"AAC outside m4a/mp4 is not native audio",
         R"({"formats": [{"format_id": "a", "ext": "webm", "vcodec": "none", "acodec": "aac", "abr": 50},
                         {"format_id": "o", "ext": "webm", "vcodec": "none", "acodec": "opus", "abr": 60},
                         {"format_id": "v", "vcodec": "avc1", "height": 360},
                         {"format_id": "w", "vcodec": "vp9", "height": 360}]})",
         QStringLiteral("o"), false, QStringLiteral("o")},
        {"acodec \"aac\" in m4a is native; a missing vcodec still means audio only",
         R"({"formats": [{"format_id": "a", "ext": "M4A", "acodec": "AAC", "tbr": 40},
                         {"format_id": "o", "ext": "webm", "vcodec": "none", "acodec": "opus", "abr": 60},
                         {"format_id": "v", "vcodec": "avc1", "height": 360},
                         {"format_id": "w", "vcodec": "vp9", "height": 360}]})",
         QStringLiteral("a"), true, QStringLiteral("o")},
        {"equal rates: the first listed wins; abr before tbr",
         R"({"formats": [{"format_id": "a1", "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.5", "abr": 48, "tbr": 500},
                         {"format_id": "a2", "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.2", "abr": 48},
                         {"format_id": "v", "vcodec": "avc1", "height": 360},
                         {"format_id": "w", "vcodec": "vp9", "height": 360}]})",
         QStringLiteral("a1"), true, QStringLiteral("a1")},
        {"a muxed format keeps its own audio",
         R"({"formats": [{"format_id": "a", "ext": "m4a", "vcodec": "none", "acodec": "mp4a.40.2", "abr": 128},
                         {"format_id": "v", "vcodec": "avc1", "acodec": "opus", "height": 360},
                         {"format_id": "w", "vcodec": "vp9", "acodec": "", "height": 360}]})",
         std::nullopt, false, QStringLiteral("a")},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, since the checks below look the same for each row.
        SCOPED_TRACE(c.name);
        const VideoInfo info = analyse(c.json);
        const VideoFormat* h264 = find(info.recipeFormats, QStringLiteral("v"));
        const VideoFormat* vp9 = find(info.recipeFormats, QStringLiteral("w"));
        // A failed ASSERT leaves the whole test function, so the remaining cases are not run after
        // it.
        ASSERT_TRUE(h264 && vp9);
        EXPECT_EQ(h264->audioFormatID, c.h264Audio);
        EXPECT_EQ(h264->directMP4, c.h264Direct);
        EXPECT_EQ(vp9->audioFormatID, c.vp9Audio);
        // VP9 is not direct even when its partner is AAC, as in the case with "a1": the video
        // codec has to be native too.
        EXPECT_FALSE(vp9->directMP4);
    }
}

// The score is the rate plus half the frame rate, plus a bonus for direct formats. The four blocks
// cover ties, the weight of the parts, which entries count as video at all, and scores below zero.
TEST(FormatScoringTest, HeightsAndScores)
{
    // Equal scores: the first listed is kept; recipes list both, smaller id first.
    VideoInfo info = analyse(R"({"formats": [
        {"format_id": "b", "vcodec": "vp9", "height": 480, "tbr": 900},
        {"format_id": "a", "vcodec": "vp9", "height": 480, "tbr": 900}]})");
    // An entry replaces the kept one of its height only with a strictly greater score, so "b"
    // stays although "a" would come first by id.
    EXPECT_EQ(ids(info.formats), QStringList{QStringLiteral("b")});
    EXPECT_EQ(ids(info.recipeFormats), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // A direct 720p at 1000 outranks a non-direct 720p at 5000; half the frame rate is added.
    info = analyse(R"({"formats": [
        {"format_id": "fast", "vcodec": "vp9", "height": 720, "tbr": 5000},
        {"format_id": "direct", "vcodec": "avc1", "height": 720, "tbr": 1000},
        {"format_id": "smooth", "vcodec": "vp9", "height": 360, "tbr": 110, "fps": 60},
        {"format_id": "plain", "vcodec": "vp9", "height": 360, "tbr": 120, "fps": 25}]})");
    // "smooth" scores 110 + 30 = 140 and "plain" 120 + 12.5 = 132.5, so the frame rate turns the
    // order around. For "direct" to win, the bonus must be worth more than the 4000 by which its
    // rate falls short.
    EXPECT_EQ(ids(info.formats), (QStringList{QStringLiteral("direct"), QStringLiteral("smooth")}));
    EXPECT_EQ(ids(info.recipeFormats), (QStringList{QStringLiteral("direct"), QStringLiteral("fast"),
                                                    QStringLiteral("smooth"), QStringLiteral("plain")}));

    // What is not a video format: vcodec "none" or missing, height 0, missing, negative, below one pixel,
    // or a bool; format_id not a text. Heights given as text count.
    info = analyse(R"({"formats": [
        {"format_id": "none", "vcodec": "none", "height": 720},
        {"format_id": "nocodec", "height": 720},
        {"format_id": "zero", "vcodec": "vp9", "height": 0},
        {"format_id": "missing", "vcodec": "vp9"},
        {"format_id": "negative", "vcodec": "vp9", "height": -720},
        {"format_id": "half", "vcodec": "vp9", "height": 0.5},
        {"format_id": "bool", "vcodec": "vp9", "height": true},
        {"format_id": "huge", "vcodec": "vp9", "height": 1e300},
        {"format_id": "nan", "vcodec": "vp9", "height": "nan"},
        {"format_id": 17, "vcodec": "vp9", "height": 720},
        {"format_id": "text", "vcodec": "vp9", "height": "720"},
        {"format_id": "fraction", "vcodec": "vp9", "height": 359.9},
        {"format_id": "blank", "vcodec": "vp9", "height": " 480"}]})");
    // Besides the entries named above, a height too large for an integer, a "nan" and a text with
    // a leading blank drop out as well. The bool needs its own rule: number() turns true into 1,
    // which would otherwise pass as a height of one pixel.
    EXPECT_EQ(ids(info.recipeFormats), (QStringList{QStringLiteral("text"), QStringLiteral("fraction")}));
    EXPECT_EQ(info.recipeFormats.at(0).height, 720);
    // Cut, not rounded: 359.9 becomes 359. The same cut turns 0.5 into 0, which is why "half" is
    // refused.
    EXPECT_EQ(info.recipeFormats.at(1).height, 359);
    // The entry has no ext, and this word takes its place.
    EXPECT_EQ(info.recipeFormats.at(0).sourceExtension, QStringLiteral("video"));

    // A first format scoring -1 or less is not kept, but a later one of that height can be.
    info = analyse(R"({"formats": [
        {"format_id": "low", "vcodec": "vp9", "height": 240, "tbr": -5},
        {"format_id": "ok", "vcodec": "vp9", "height": 240, "tbr": -0.5},
        {"format_id": "alone", "vcodec": "vp9", "height": 144, "tbr": -1}]})");
    // The limit is exclusive: -0.5 lies above -1 and is kept, while "alone" scores exactly -1 and
    // leaves height 144 without an entry.
    EXPECT_EQ(ids(info.formats), QStringList{QStringLiteral("ok")});
    // The limit does not apply to the recipes, which list all three: -0.5 before -5 at height 240,
    // then height 144.
    EXPECT_EQ(ids(info.recipeFormats),
              (QStringList{QStringLiteral("ok"), QStringLiteral("low"), QStringLiteral("alone")}));
}

// number() is the single reading rule behind rates, frame rates, durations and sizes, so what it
// accepts here decides what those fields accept in an answer.
TEST(FormatScoringTest, NumbersFromTextsAndBools)
{
    struct Case {
        QJsonValue value;
        // An empty value means "not a number", which differs from 0: callers can then fall back to
        // another field.
        std::optional<double> expected;
    };
    // A text counts only if it parses from its first to its last character. Blanks on either side,
    // trailing letters and a decimal comma make it no number at all, rather than a shorter one
    // such as 12 for "12abc".
    const Case cases[] = {
        {QJsonValue(12.5), 12.5},
        {QJsonValue(true), 1.0},
        {QJsonValue(false), 0.0},
        {QJsonValue(QStringLiteral("800")), 800.0},
        {QJsonValue(QStringLiteral("3336.0")), 3336.0},
        {QJsonValue(QStringLiteral("1e3")), 1000.0},
        {QJsonValue(QStringLiteral("-2")), -2.0},
        {QJsonValue(QStringLiteral("abc")), std::nullopt},
        {QJsonValue(QStringLiteral("12abc")), std::nullopt},
        {QJsonValue(QStringLiteral(" 12")), std::nullopt},
        {QJsonValue(QStringLiteral("12 ")), std::nullopt},
        {QJsonValue(QStringLiteral("1,5")), std::nullopt},
        {QJsonValue(QString()), std::nullopt},
        {QJsonValue(QJsonValue::Null), std::nullopt},
        {QJsonValue(QJsonValue::Undefined), std::nullopt},
        {QJsonValue(QJsonArray{1}), std::nullopt},
    };
    // The value is wrapped in an array for the failure message because a QJsonDocument can hold an
    // array or an object at its top level, but not a bare value.
    for (const Case& c : cases)
        EXPECT_EQ(number(c.value), c.expected)
            << QJsonDocument(QJsonArray{c.value}).toJson(QJsonDocument::Compact).toStdString();

    // In a German process locale a decimal point still parses.
    const QLocale saved;
    // German writes the decimal sign as a comma and uses the point to group digits, so a parser
    // that followed the default locale would not read "3336.5" as intended.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(number(QJsonValue(QStringLiteral("3336.5"))), 3336.5);
    // The default locale belongs to the whole process and would leak into later tests. The check
    // above is an EXPECT, so this line is reached even when it fails.
    QLocale::setDefault(saved);

    // Bools count as numbers in rates and frame rates.
    const VideoInfo info = analyse(R"({"formats": [
        {"format_id": "t", "vcodec": "vp9", "height": 360, "tbr": true, "fps": "50"},
        {"format_id": "u", "vcodec": "vp9", "height": 360, "tbr": "fast", "fps": false}]})");
    // Guards the at() calls below, which must not be given an index outside the list.
    ASSERT_EQ(info.recipeFormats.size(), 2);
    EXPECT_EQ(info.recipeFormats.at(0).id, QStringLiteral("t")); // 1 + 25 beats 0 + 0
    EXPECT_EQ(info.recipeFormats.at(0).fps, 50.0);
    EXPECT_EQ(info.recipeFormats.at(1).fps, 0.0);
    EXPECT_EQ(info.recipeFormats.at(1).estimatedBytes, std::nullopt); // "fast" is no rate
}

// An estimate is seconds × kbit/s × 125, as a kilobit is 125 bytes. Exact and estimated sizes are
// worked out independently, so either can be missing without affecting the other.
TEST(FormatScoringTest, Sizes)
{
    struct Case {
        const char* name;
        const char* format;
        // The duration of the whole video, used when the format has none of its own.
        std::optional<double> fallbackDuration;
        std::optional<qint64> exact;
        std::optional<qint64> estimated;
    };
    // The first row gives 100 × 800 × 125 = 10000000. For the smallest rate 1 × 0.001 × 125 is
    // 0.125 bytes, which is cut to nothing and so is no size. 9223372036854775808 is 2 to the
    // power of 63, one more than qint64 can hold. A negative duration of the format's own still
    // takes precedence: falling back to the 100 s would have given 10000000 instead of no
    // estimate.
    const Case cases[] = {
        {"duration × rate", R"({"tbr": 800})", 100.0, std::nullopt, 10000000},
        {"vbr, then abr, when tbr is missing", R"({"vbr": 400, "abr": 9999})", 100.0, std::nullopt, 5000000},
        {"abr alone", R"({"abr": 128})", 10.0, std::nullopt, 160000},
        {"the format's own duration first", R"({"tbr": 800, "duration": 10})", 100.0, std::nullopt, 1000000},
        {"no duration", R"({"tbr": 800})", std::nullopt, std::nullopt, std::nullopt},
        {"no rate", R"({})", 100.0, std::nullopt, std::nullopt},
        {"approximate beats computed", R"({"tbr": 800, "filesize_approx": 1234})", 100.0, std::nullopt, 1234},
        {"exact and estimated side by side", R"({"filesize": 99, "tbr": 8})", 1.0, 99, 1000},
        {"fractions are cut", R"({"filesize": 99.9, "filesize_approx": "7.5"})", std::nullopt, 99, 7},
        {"zero, negative and below one byte are no size", R"({"filesize": 0, "filesize_approx": -5, "tbr": 0.001})",
         1.0, std::nullopt, std::nullopt},
        {"beyond 64 bits is no size", R"({"filesize": 1e19, "filesize_approx": 9223372036854775808})", std::nullopt,
         std::nullopt, std::nullopt},
        {"a rate times a huge duration overflows: no estimate", R"({"tbr": 1e300})", 1e300, std::nullopt, std::nullopt},
        {"negative duration", R"({"tbr": 800, "duration": -3})", 100.0, std::nullopt, std::nullopt},
        {"infinite text", R"({"filesize": "inf", "tbr": "nan"})", 10.0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls sourceSize without videoInfo around it, so the fallback duration is passed by hand
        // here.
        const SourceSize size = sourceSize(parse(c.format), c.fallbackDuration);
        EXPECT_EQ(size.exact, c.exact);
        EXPECT_EQ(size.estimated, c.estimated);
    }
}

// A "nan" rate is a valid number text and makes the whole score not a number. Such a score
// compares false with everything, itself included, so a plain "greater than" would give the sort
// an inconsistent order; these entries need a fixed place at the end.
TEST(FormatScoringTest, NotANumberScoresSortLast)
{
    const VideoInfo info = analyse(R"({"formats": [
        {"format_id": "n1", "vcodec": "vp9", "height": 360, "tbr": "nan"},
        {"format_id": "x", "vcodec": "vp9", "height": 360, "tbr": 10},
        {"format_id": "n0", "vcodec": "vp9", "height": 360, "tbr": "nan"},
        {"format_id": "y", "vcodec": "vp9", "height": 360, "tbr": "inf"}]})");
    // "n1" is listed first but does not hold the place for its height. The infinite rate of "y" is
    // an ordinary, largest score and beats the 10 of "x".
    EXPECT_EQ(ids(info.formats), QStringList{QStringLiteral("y")});
    // Among the two that are not numbers the id decides, so "n0" comes before "n1" against their
    // order in the answer.
    EXPECT_EQ(ids(info.recipeFormats),
              (QStringList{QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("n0"), QStringLiteral("n1")}));
}

// U+1F600 is stored in UTF-16 as a surrogate pair that begins with 0xD83D, which is less than
// 0xFF21. Comparing QStrings unit by unit would therefore put the emoji before the fullwidth
// letter.
TEST(FormatScoringTest, IdsCompareByCodePoint)
{
    // U+FF21 (fullwidth A) sorts before U+1F600 by code point, though not by UTF-16 unit.
    const VideoInfo info =
        videoInfo(QJsonObject{{QStringLiteral("formats"),
                               QJsonArray{QJsonObject{{QStringLiteral("format_id"), QStringLiteral("\U0001F600")},
                                                      {QStringLiteral("vcodec"), QStringLiteral("vp9")},
                                                      {QStringLiteral("height"), 360}},
                                          QJsonObject{{QStringLiteral("format_id"), QStringLiteral("\uFF21")},
                                                      {QStringLiteral("vcodec"), QStringLiteral("vp9")},
                                                      {QStringLiteral("height"), 360}},
                                          QJsonObject{{QStringLiteral("format_id"), QStringLiteral("B")},
                                                      {QStringLiteral("vcodec"), QStringLiteral("vp9")},
                                                      {QStringLiteral("height"), 360}}}}},
                  QUrl(QStringLiteral("https://example.org/")));
    // Height and score are the same for all three, so the id alone sets this order.
    EXPECT_EQ(ids(info.recipeFormats),
              (QStringList{QStringLiteral("B"), QStringLiteral("\uFF21"), QStringLiteral("\U0001F600")}));
}

// Covers the fields beside the formats, and what takes their place when they are missing or of the
// wrong type.
TEST(FormatScoringTest, TitleSiteThumbnailAndDuration)
{
    struct Case {
        const char* json;
        const char* link;
        const char* title;
        const char* site;
        std::optional<QUrl> thumbnail;
        std::optional<double> duration;
    };
    // A title that is not a text gives "Untitled video". Without a usable extractor_key the site
    // is the link's host, which QUrl has put in lower case, and a file link, having no host, gives
    // "Website". The thumbnail with a blank in its host is not a valid URL and is dropped.
    // Durations follow number(), so "12.5" and true become 12.5 and 1.
    const Case cases[] = {
        {R"({})", "https://Media.Example.org/v/1", "Untitled video", "media.example.org", std::nullopt, std::nullopt},
        {R"({"title": 5, "extractor_key": null})", "file:///tmp/clip.mp4", "Untitled video", "Website", std::nullopt,
         std::nullopt},
        {R"({"title": "T", "extractor_key": "Generic", "thumbnail": "https://i.example.org/t.jpg", "duration": "12.5"})",
         "https://example.org/", "T", "Generic", QUrl(QStringLiteral("https://i.example.org/t.jpg")), 12.5},
        {R"({"thumbnail": "http://exa mple.org/a b.jpg", "duration": true})", "https://example.org/", "Untitled video",
         "example.org", std::nullopt, 1.0},
        {R"({"thumbnail": "", "formats": "nope"})", "https://example.org/", "Untitled video", "example.org",
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const VideoInfo info = analyse(c.json, QString::fromUtf8(c.link));
        EXPECT_EQ(info.title, QString::fromUtf8(c.title));
        EXPECT_EQ(info.site, QString::fromUtf8(c.site));
        EXPECT_EQ(info.thumbnailURL, c.thumbnail);
        EXPECT_EQ(info.duration, c.duration);
        // No row has a usable format, not even the one where "formats" is a text, and the analysis
        // still returns a result instead of failing.
        EXPECT_TRUE(info.formats.isEmpty());
    }
}

// Manual tracks come before automatic ones, and within each group the label sets the order, not
// the language code. A label is the first non-empty name among the entries of a language, so "fr"
// takes its name from the second entry. A language with an empty array gives no track.
TEST(FormatScoringTest, CaptionTracks)
{
    const VideoInfo info = analyse(R"J({
      "subtitles": {
        "en": [{"ext": "vtt", "name": "English (UK)"}, {"ext": "srt", "name": "English"}],
        "de": [{"ext": "vtt"}],
        "empty": [],
        "xx-yy": [{"ext": "vtt", "name": ""}],
        "pt-BR": [{"ext": "vtt"}]
      },
      "automatic_captions": {
        "fr": [{"ext": "vtt"}, {"ext": "srt", "name": "French (auto)"}],
        "en": [{"name": "track 10"}],
        "es": [{"name": "Track 2"}],
        "live_chat": [{"ext": "json"}]
      }})J");
    // Id and label are joined into one text so that a single comparison covers both along with the
    // order. The prefix in the id keeps the manual and the automatic "en" apart.
    QStringList labels;
    for (const SubtitleTrack& track : info.subtitleTracks)
        labels << track.id() + QLatin1Char('=') + track.label();
    EXPECT_EQ(labels, (QStringList{
                          QStringLiteral("manual:en=English (UK)"),
                          QStringLiteral("manual:de=German"),        // no name: the language's name
                          QStringLiteral("manual:pt-BR=Portuguese"), // first subtag
                          QStringLiteral("manual:xx-yy=xx-yy"),      // unknown language: the code
                          QStringLiteral("auto:fr=French (auto) \u00B7 Auto"),
                          QStringLiteral("auto:live_chat=live_chat \u00B7 Auto"),
                          QStringLiteral("auto:es=Track 2 \u00B7 Auto"), // numeric, case-insensitive order
                          QStringLiteral("auto:en=track 10 \u00B7 Auto"),
                      }));

    // A group that is not a map of arrays of objects is ignored as a whole; an empty group gives nothing.
    struct Case {
        const char* json;
        QStringList expected;
    };
    // In the first row the text under "de" costs the manual group its valid "en" as well, while
    // the automatic group is read as usual. In the second row the 5 among the entries of "en" has
    // the same effect.
    const Case cases[] = {
        {R"({"subtitles": {"en": [{"name": "E"}], "de": "vtt"}, "automatic_captions": {"fr": [{"name": "F"}]}})",
         {QStringLiteral("auto:fr")}},
        {R"({"subtitles": {"en": [{"name": "E"}, 5]}, "automatic_captions": []})", {}},
        {R"({"subtitles": [], "automatic_captions": {}})", {}},
        {R"({"subtitles": {"en": [], "de": []}})", {}},
    };
    for (const Case& c : cases) {
        QStringList got;
        // The loop binds to a member of the temporary VideoInfo, which keeps the whole object
        // alive until the loop ends.
        for (const SubtitleTrack& track : analyse(c.json).subtitleTracks)
            got << track.id();
        EXPECT_EQ(got, c.expected) << c.json;
    }
}

// Codec names are matched by how they begin and without regard to case, because yt-dlp appends
// profile details such as ".640028".
TEST(DownloadFormatPolicyTest, NativePlaybackAndCodecNames)
{
    for (const char* codec : {"avc1.640028", "AVC3", "h264", "hvc1.1.6.L93", "hev1", "HEVC", "h265"})
        EXPECT_TRUE(DownloadFormatPolicy::nativePlaybackVideo(QString::fromLatin1(codec))) << codec;
    // "xavc1" contains a native name but does not start with one, so a search anywhere in the text
    // would wrongly accept it.
    for (const char* codec : {"vp9", "vp09.00.40.08", "av01.0.08M.08", "none", "", "xavc1"})
        EXPECT_FALSE(DownloadFormatPolicy::nativePlaybackVideo(QString::fromLatin1(codec))) << codec;
    for (const char* codec : {"mp4a.40.2", "AAC", "mp3", "alac"})
        EXPECT_TRUE(DownloadFormatPolicy::nativePlaybackAudio(QString::fromLatin1(codec))) << codec;
    for (const char* codec : {"opus", "vorbis", "flac", "ec-3", ""})
        EXPECT_FALSE(DownloadFormatPolicy::nativePlaybackAudio(QString::fromLatin1(codec))) << codec;

    struct Case {
        const char* codec;
        const char* label;
    };
    // Known families get a fixed name and lose their profile details. An unknown codec is put in
    // upper case as a whole, so "vp8.0" keeps its ".0", and an empty name stays empty.
    const Case cases[] = {{"avc1.640028", "H.264"},
                          {"H264", "H.264"},
                          {"hev1.1.6", "HEVC"},
                          {"h265", "HEVC"},
                          {"vp09.00.40", "VP9"},
                          {"VP9", "VP9"},
                          {"av01.0.08M", "AV1"},
                          {"av1", "AV1"},
                          {"theora", "THEORA"},
                          {"vp8.0", "VP8.0"},
                          {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(DownloadFormatPolicy::label(QString::fromLatin1(c.codec)), QString::fromLatin1(c.label));
}

} // namespace

namespace {

// Answers of the real yt-dlp for the loopback DASH and HLS fixtures, saved as they came.
QJsonObject savedAnswer(const char* name)
{
    // ENGINE_TEST_DATA has to be a string literal, as it is joined with the "/" at compile time.
    QFile file(QStringLiteral(ENGINE_TEST_DATA "/") + QLatin1String(name));
    // Does not stop the test: a file that cannot be opened reads as empty and yields an empty
    // object, so the test's later checks fail too.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QJsonDocument::fromJson(file.readAll()).object();
}

TEST(SavedAnswerTest, DashWithADurationAndLouderOpus)
{
    QJsonObject answer = savedAnswer("dash-manifest.json");
    // Sizes need a duration as well as a rate, and without one the estimates below would be empty.
    answer[QStringLiteral("duration")] = 30;
    // Give the Opus track the higher rate: H.264 still takes AAC, VP9 takes Opus.
    QJsonArray formats = answer[QStringLiteral("formats")].toArray();
    for (qsizetype i = 0; i < formats.size(); ++i) {
        QJsonObject f = formats.at(i).toObject();
        // Format "4" is the Opus track, picked by id so that its position in the saved file does
        // not matter.
        if (f[QStringLiteral("format_id")] == QStringLiteral("4")) {
            f[QStringLiteral("abr")] = 160;
            f[QStringLiteral("tbr")] = 160;
            // QJson types are values: f is a copy of the element, so the change has to be written
            // back here, and the array in turn has to be put back into the answer after the loop.
            formats[i] = f;
        }
    }
    answer[QStringLiteral("formats")] = formats;

    const VideoInfo info = videoInfo(answer, QUrl(answer[QStringLiteral("webpage_url")].toString()));
    EXPECT_EQ(ids(info.formats), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
    // "2" is the VP9 stream. It lost its height to "0" and so is missing from formats, but ranks
    // ahead of the lower "1" here.
    EXPECT_EQ(ids(info.recipeFormats), (QStringList{QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("1")}));
    const VideoFormat& h264 = info.recipeFormats.at(0);
    const VideoFormat& vp9 = info.recipeFormats.at(1);
    EXPECT_EQ(h264.audioFormatID, QStringLiteral("3"));
    EXPECT_EQ(vp9.audioFormatID, QStringLiteral("4"));
    EXPECT_EQ(h264.estimatedBytes, 1125000);     // 30 s × 300 kbit/s
    EXPECT_EQ(h264.estimatedAudioBytes, 240000); // 30 s × 64 kbit/s
    // 1125000 + 240000 = 1365000, marked as an estimate because neither part is exact.
    EXPECT_EQ(h264.displayedSourceSize(), (DisplaySize{1365000, true}));
    // Units are decimal and rounded to one place: 1365000 bytes are 1.365 MB, shown as 1.4 MB.
    EXPECT_EQ(h264.displayedSourceSize()->previewLabel(), QStringLiteral("Estimated 1.4 MB"));
    EXPECT_EQ(vp9.estimatedAudioBytes, 600000); // 30 s × 160 kbit/s
    EXPECT_EQ(vp9.outputExtension(), QStringLiteral("mkv"));
    EXPECT_EQ(info.site, QStringLiteral("Generic"));
    EXPECT_EQ(info.title, QStringLiteral("manifest"));
}

TEST(SavedAnswerTest, HlsMuxedSizes)
{
    const QJsonObject answer = savedAnswer("hls-master.json");
    const VideoInfo info = videoInfo(answer, QUrl(answer[QStringLiteral("webpage_url")].toString()));
    ASSERT_EQ(info.formats.size(), 2);
    EXPECT_EQ(info.formats.at(0).id, QStringLiteral("400"));
    EXPECT_EQ(info.formats.at(0).estimatedBytes, 100100); // 2 s × 400.4 kbit/s
    EXPECT_EQ(info.formats.at(1).estimatedBytes, 58850);  // 2 s × 235.4 kbit/s
    // The sound is part of the stream, so nothing is added to the video's own estimate.
    EXPECT_EQ(info.formats.at(0).displayedSourceSize(), (DisplaySize{100100, true}));
    // The short label marks an estimate with a sign, where previewLabel in the test above spells
    // out the word.
    EXPECT_EQ(info.formats.at(0).displayedSourceSize()->label(), QStringLiteral("\u2248 100 KB"));
}

} // namespace
