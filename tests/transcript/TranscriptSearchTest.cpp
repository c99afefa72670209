#include "transcript/TranscriptSearch.h"

#include <gtest/gtest.h>

#include <string>

using TranscriptSearch::ranges;

namespace {

std::string describe(const QList<TextRange>& found)
{
    std::string out;
    for (const TextRange& r : found) {
        // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) inside libstdc++ on "(" + std::string.
        out += '(';
        out += std::to_string(r.location);
        out += ',';
        out += std::to_string(r.length);
        out += ')';
    }
    return out;
}

} // namespace

TEST(TranscriptSearchTest, FindsEveryOccurrenceWithoutCaseOrAccents)
{
    const struct {
        const char* text;
        const char* query;
        QList<TextRange> expected;
    } cases[] = {
        // Non-overlapping: the next search starts after the match.
        {"aaa", "aa", {{0, 2}}},
        {"aaaa", "aa", {{0, 2}, {2, 2}}},
        // Trimmed query; case and accents ignored both ways.
        {"Caf\xc3\xa9 and CAFE and cafe\xcc\x81!", "  cafe ", {{0, 4}, {9, 4}, {18, 5}}},
        {"CAFE", "caf\xc3\xa9", {{0, 4}}},
        {"Stra\xc3\x9f"
         "e",
         "STRA\xc3\x9f"
         "E",
         {{0, 6}}},
        // Positions count UTF-16 code units: the emoji before the hit takes two.
        {"\xf0\x9f\x98\x80word", "word", {{2, 4}}},
        {"\xf0\x9f\x98\x80 x \xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", {{0, 2}, {5, 2}}},
        // Empty and blank queries find nothing.
        {"some text", "", {}},
        {"some text", " \n\t", {}},
        {"", "a", {}},
        {"no hit here", "xyz", {}},
    };
    for (const auto& c : cases) {
        const QList<TextRange> found = ranges(QString::fromUtf8(c.text), QString::fromUtf8(c.query));
        EXPECT_EQ(found, c.expected) << c.text << " / " << c.query << " -> " << describe(found);
    }
}
