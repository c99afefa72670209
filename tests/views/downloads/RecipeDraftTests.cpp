// The recipe editor's rules without a window: accepted sizes, subtitle languages, the size switch and
// what confirming hands back.
#include "views/downloads/RecipeDraft.h"

#include <gtest/gtest.h>

namespace {

// Builds a recipe that passes every check: a name that is not blank and an absolute folder. A test
// then breaks one field, so a refusal can only come from that field.
DownloadRecipe recipe(std::optional<qint64> cap = std::nullopt, RecipeFileType type = RecipeFileType::mp4)
{
    DownloadRecipe r;
    r.name = QStringLiteral("Everyday");
    r.folderPath = QStringLiteral("/home/someone/Videos");
    r.options.fileType = type;
    r.options.maximumMB = cap;
    return r;
}

// The optional carries two expectations: whether it holds a value says whether the text is
// accepted, and the value is the cap to be saved.
struct SizeCase {
    const char* text;
    std::optional<qint64> stored; // absent: refused
};

TEST(RecipeDraftTest, SizeTextsAreWholeNumbersFromOneToAMillion)
{
    // The limits are tested from both sides: 1 and 1000000 pass, 0 and 1000001 do not. A leading
    // plus or leading zeros are fine because the parsed value is kept, so "0005" is saved as 5.
    // Spaces, separators and exponents are refused, not cleaned up.
    const SizeCase cases[] = {
        {"5", 5},
        {"+5", 5},
        {"0005", 5},
        {"1000000", 1'000'000},
        {"1", 1},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"1000001", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"1,000", std::nullopt},
        {"2.5", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"5e2", std::nullopt},
        {"９", std::nullopt}, // a full-width digit is not an ASCII digit
        {"99999999999999999999", std::nullopt},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.text);
        RecipeDraft state = RecipeDraft::from(recipe());
        // The base recipe has no cap, so its switch starts off and the size text would be ignored.
        // Without this line the refused texts would count as valid.
        state.sizeEnabled = true;
        state.sizeText = QString::fromUtf8(c.text);
        EXPECT_EQ(state.isValid(), c.stored.has_value());
        EXPECT_EQ(state.showsSizeMessage(), !c.stored.has_value());
        if (c.stored) {
            EXPECT_EQ(state.finished().options.maximumMB, c.stored);
        }
    }
}

// Parsing and the size limit are separate steps. This parser accepts -5 and the whole signed
// 64-bit range, and one past the maximum gives no value instead of wrapping round to a negative
// number.
TEST(RecipeDraftTest, WholeNumbersReachTheEdgesOfTheSignedRange)
{
    EXPECT_EQ(RecipeDraft::wholeNumber(QStringLiteral("9223372036854775807")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(RecipeDraft::wholeNumber(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(RecipeDraft::wholeNumber(QStringLiteral("9223372036854775808")), std::nullopt);
    EXPECT_EQ(RecipeDraft::wholeNumber(QStringLiteral("-5")), -5);
}

TEST(RecipeDraftTest, SubtitleLanguagesAreCodesPassedOnInLowerCase)
{
    const struct {
        const char* text;
        // Null and "" mean different things here: an empty language is valid and handed back
        // empty, while null marks a refused text.
        const char* passedOn; // null: refused
    } cases[] = {
        {"EN", "en"},
        {"pt-BR", "pt-br"},
        {"zh-Hant-TW", "zh-hant-tw"},
        {"", ""},
        {"pa", "pa"},
        {"e", nullptr},
        {"engl", nullptr},
        {"en_US", nullptr},
        {"en-", nullptr},
        {" en", nullptr},
        {"en ", nullptr},
        {"en\n", nullptr},
        {"en-a", nullptr},
        {"en-abcdefghi", nullptr},
    };
    // The refused texts cover a first part that is too short or too long, an underscore, a
    // trailing hyphen, surrounding white space, and later parts of one letter or of nine. Unlike a
    // recipe name, a language is not trimmed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecipeDraft state = RecipeDraft::from(recipe());
        state.draft.options.subtitleLanguage = QString::fromUtf8(c.text);
        EXPECT_EQ(state.isValid(), c.passedOn != nullptr);
        EXPECT_FALSE(state.showsSizeMessage()) << "only the size has a message";
        if (c.passedOn) {
            EXPECT_EQ(state.finished().options.subtitleLanguage, QString::fromUtf8(c.passedOn));
        }
    }
}

TEST(RecipeDraftTest, NameAndFolderRules)
{
    RecipeDraft state = RecipeDraft::from(recipe());
    state.draft.name = QStringLiteral("   ");
    EXPECT_FALSE(state.isValid());
    // Trimming happens when the draft is finished, and it takes off line breaks as well as spaces.
    state.draft.name = QStringLiteral("  Night clips\n");
    ASSERT_TRUE(state.isValid());
    EXPECT_EQ(state.finished().name, QStringLiteral("Night clips"));

    // The name set above is valid, so each refusal here is about the folder. A leading tilde is
    // not expanded, so "~/Videos" counts as relative.
    for (const QString& folder : {QString(), QStringLiteral("Videos"), QStringLiteral("~/Videos")}) {
        state.draft.folderPath = folder;
        EXPECT_FALSE(state.isValid()) << folder.toStdString();
    }
    state.draft.folderPath = QStringLiteral("/does/not/exist");
    EXPECT_TRUE(state.isValid()) << "the folder is not checked beyond being absolute";
}

TEST(RecipeDraftTest, StartingStateFollowsTheStoredCap)
{
    const struct {
        std::optional<qint64> cap;
        RecipeFileType type;
        bool switchOn;
        // The text is filled in even when the switch is off: the stored number if there is one,
        // even out of range, otherwise 100.
        const char* text;
    } cases[] = {
        {std::nullopt, RecipeFileType::mp4, false, "100"},
        {250, RecipeFileType::mp4, true, "250"},
        {250, RecipeFileType::mp3, true, "250"},
        // Out-of-range caps are no caps: the switch stays off, so a hidden switch never blocks saving.
        {0, RecipeFileType::mp3, false, "0"},
        {2'000'000, RecipeFileType::mp3, false, "2000000"},
        {-3, RecipeFileType::original, false, "-3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const RecipeDraft state = RecipeDraft::from(recipe(c.cap, c.type));
        EXPECT_EQ(state.sizeEnabled, c.switchOn);
        EXPECT_EQ(state.sizeText, QString::fromUtf8(c.text));
        // With cap 0 the text is "0", which would be refused if the switch were on. The draft is
        // valid only because the switch starts off.
        EXPECT_TRUE(state.isValid());
        EXPECT_FALSE(state.showsSizeMessage());
    }
}

// Only the change to MP3 clears the switch. Going back to MP4 leaves it off, but 250 is still in
// the text for when the user turns it on again.
TEST(RecipeDraftTest, ChoosingMp3TurnsTheSwitchOffAndKeepsTheText)
{
    RecipeDraft state = RecipeDraft::from(recipe(250));
    state.setFileType(RecipeFileType::mp3);
    EXPECT_FALSE(state.sizeEnabled);
    EXPECT_EQ(state.sizeText, QStringLiteral("250"));
    EXPECT_EQ(state.finished().options.maximumMB, std::nullopt) << "MP3 is saved without a cap";

    state.setFileType(RecipeFileType::mp4);
    EXPECT_FALSE(state.sizeEnabled) << "nothing but the user turns it back on";
    EXPECT_EQ(state.sizeText, QStringLiteral("250"));

    // An MP3 recipe that carries a cap keeps it while its type is not changed.
    RecipeDraft audio = RecipeDraft::from(recipe(40, RecipeFileType::mp3));
    // Setting the type it already has is not a change, so the switch stays on and the cap of 40
    // survives.
    audio.setFileType(RecipeFileType::mp3);
    EXPECT_TRUE(audio.sizeEnabled);
    EXPECT_EQ(audio.finished().options.maximumMB, 40);
}

TEST(RecipeDraftTest, SwitchingOffDropsTheCapAndKeepsEverythingElse)
{
    DownloadRecipe original = recipe(250);
    original.options.maximumHeight = 720;
    original.options.naming = RecipeNaming::date;
    RecipeDraft state = RecipeDraft::from(original);
    state.sizeEnabled = false;
    state.sizeText = QStringLiteral("not a number");
    ASSERT_TRUE(state.isValid()) << "the size text is not looked at while the switch is off";
    const DownloadRecipe finished = state.finished();
    // The id must come through unchanged, or saving an edited recipe would add a second one
    // instead of replacing the first.
    EXPECT_EQ(finished.id, original.id);
    EXPECT_EQ(finished.options.maximumMB, std::nullopt);
    EXPECT_EQ(finished.options.maximumHeight, 720);
    EXPECT_EQ(finished.options.naming, RecipeNaming::date);
}

} // namespace
