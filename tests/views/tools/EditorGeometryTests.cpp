// The editor views' arithmetic as tables: time texts, strip positions, cut markers, the aspect-fit
// picture and the crop window with its drags.
#include "views/tools/CropLayout.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/TimelinePositions.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

using namespace editorgeometry;

namespace {

// A NaN fails every ordering comparison, so a plain range check can let it through. The tables
// below feed it in as a time, a length and a crop place, and expect a plain zero or an empty list
// back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The seconds of a time text "MM:SS.ss" (at least two digits of minutes); nullopt for any other form.
std::optional<double> secondsField(const QString& text)
{
    // The seconds pattern also accepts 60 to 99, so a missed carry such as "00:60.00" still yields
    // a number, 60, which the caller's check against 60 then rejects.
    static const QRegularExpression form(QStringLiteral("^\\d{2,}:(\\d{2}\\.\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

} // namespace

TEST(EditorTime, FormatsMinutesAndSecondsWithTwoDecimals)
{
    // Negative and non-finite times read as zero, and -0.004 must not leave a minus sign behind.
    // Minutes are not split into hours: 3725 is 62 × 60 + 5, and 6000 simply widens the field to
    // three digits.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {-1, "00:00.00"},   {kNaN, "00:00.00"},   {kInf, "00:00.00"},  {-kInf, "00:00.00"}, {0, "00:00.00"},
        {-0.0, "00:00.00"}, {-0.004, "00:00.00"}, {65.5, "01:05.50"},  {3725, "62:05.00"},  {59.996, "01:00.00"},
        {5.2, "00:05.20"},  {90, "01:30.00"},     {6000, "100:00.00"}, {0.004, "00:00.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(editorTime(c.seconds), QString::fromLatin1(c.text));
    }
}

TEST(EditorTime, HugeTypedValuesGiveATextInsteadOfOverflowing)
{
    // 2^63 is the first double that no longer fits a signed 64-bit integer, where a direct
    // conversion would be undefined. The three inputs share one expected text, 2^63 / 60 in whole
    // minutes with the seconds at zero.
    for (double seconds : {9223372036854775808.0, 1e300, std::numeric_limits<double>::max()}) {
        const QString text = editorTime(seconds);
        EXPECT_EQ(text, QStringLiteral("153722867280912930:00.00")) << seconds;
    }
    // Just below the limit the count is still exact enough to read as minutes.
    EXPECT_TRUE(editorTime(9.2e18).startsWith(QStringLiteral("153333333333333333:")));
}

TEST(EditorTime, SecondsFieldStaysWithinAMinuteForHugeNegativeAndFractionalTimes)
{
    // A huge time keeps its exact seconds (the remainder of the whole
    // time, not of a rounded product), and hundredths that round up to a whole minute carry into it.
    const struct {
        // Rounding has to happen before the split into minutes: 119.999 rounds to 120.00 and reads
        // "02:00.00", while 119.994 rounds to 119.99 and stays in the second minute. For 2^51 +
        // 0.5, a count of hundredths would exceed 2^53 and lose exactness as a double, so whole
        // seconds and fraction need separate care.
        double seconds;
        const char* text;
    } cases[] = {
        {310574099736952896.0, "5176234995615881:36.00"},
        {72057594037928000.0, "1200959900632133:20.00"},
        {1e18, "16666666666666666:40.00"},
        {4611686018427387904.0, "76861433640456465:04.00"},  // 2^62
        {9223372036854774784.0, "153722867280912913:04.00"}, // the largest time below 2^63
        {9.2e18, "153333333333333333:20.00"},
        {2251799813685248.5, "37529996894754:08.50"},
        {59.996, "01:00.00"},
        {59.999, "01:00.00"},
        {119.999, "02:00.00"},
        {119.994, "01:59.99"},
        {3599.9999, "60:00.00"},
        {0.005, "00:00.01"},
        {1e-300, "00:00.00"},
        {-59.999, "00:00.00"},
        {-310574099736952896.0, "00:00.00"},
        {-1e300, "00:00.00"},
        {std::nextafter(60.0, 0.0), "01:00.00"},
        {std::nextafter(120.0, 0.0), "02:00.00"},
        {1e17 + 59.99, "1666666666666667:44.00"}, // the time is 1e17 + 64
        {123456789.123456, "2057613:09.12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const QString text = editorTime(c.seconds);
        EXPECT_EQ(text.toStdString(), c.text);
        const std::optional<double> field = secondsField(text);
        // The form is tested before the value is read, so a text of the wrong shape fails here
        // instead of dereferencing an empty optional.
        EXPECT_TRUE(field && *field < 60.0) << text.toStdString();
    }

    // Every whole time below 2^63, around each power of two: its exact minutes and seconds.
    for (int exponent = 0; exponent < 63; ++exponent) {
        const double power = std::ldexp(1.0, exponent);
        // The neighbours of a power of two are where the spacing of doubles changes. For large
        // powers, adding 60 or 64 may round to another representable time; the expected text is
        // built from that rounded value, so it still matches.
        for (double seconds :
             {std::nextafter(power, 0.0), power, std::nextafter(power, 1e300), power + 60, power + 64, power * 1.5}) {
            // Small powers have fractional neighbours: the one just below 8 becomes 7, and the one
            // just below 1 becomes 0 and is skipped by the next check.
            seconds = std::floor(seconds);
            // The upper bound keeps the cast to long long defined. The largest value built here is
            // 1.5 × 2^62, so it matters if the exponent range is extended.
            if (seconds < 1 || seconds >= 9223372036854775808.0)
                continue;
            SCOPED_TRACE(seconds);
            const auto whole = static_cast<long long>(seconds);
            char expected[64];
            // The expected text comes from integer division and remainder, which are exact, so it
            // does not share any rounding with floating-point arithmetic.
            std::snprintf(expected, sizeof expected, "%02lld:%02lld.00", whole / 60, whole % 60);
            EXPECT_EQ(editorTime(seconds).toStdString(), expected);
        }
    }
}

TEST(TimelineGeometry, PositionsOnTheStrip)
{
    // A position is time / length × width, held within the strip: 25 / 100 × 600 = 150. The end is
    // also held at or after the start, so an end of 10 with a start of 50 lands on 300, not 60. A
    // zero length counts as 0.001, which puts 0.0005 at 300.
    const struct {
        const char* name;
        double width, duration, start, end, time;
        double startX, endX, playheadX;
    } cases[] = {
        {"middle", 600, 100, 25, 75, 50, 150, 450, 300},
        {"start beyond the end puts both at the right", 600, 100, 500, 520, 0, 600, 600, 0},
        {"end before start follows the start", 600, 100, 50, 10, 0, 300, 300, 0},
        {"end beyond the length stops at the right", 600, 100, 0, 150, 100, 0, 600, 600},
        {"negative and NaN become 0", 600, 100, -5, kNaN, kNaN, 0, 0, 0},
        {"playhead far past the end", 600, 100, 0, 10, 1e9, 0, 60, 600},
        {"zero length divides by a thousandth", 600, 0, 0, 0.0005, 0.002, 0, 300, 600},
        {"zero width", 0, 100, 20, 80, 40, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelinePositions p = timelinePositions(c.width, c.duration, c.start, c.end, c.time);
        EXPECT_DOUBLE_EQ(p.start, c.startX);
        EXPECT_DOUBLE_EQ(p.end, c.endX);
        EXPECT_DOUBLE_EQ(p.playhead, c.playheadX);
    }
}

TEST(TimelineGeometry, PointerTimesAndMarkerPlaces)
{
    // This is the inverse of the strip mapping: 150 / 600 × 100 = 25. The pointer position comes
    // first here, whereas markerPosition takes width, length and then time.
    EXPECT_DOUBLE_EQ(timeAt(150, 600, 100), 25);
    EXPECT_DOUBLE_EQ(timeAt(-60, 600, 100), -10); // the editor clamps seeks itself
    EXPECT_DOUBLE_EQ(timeAt(0.5, 0.25, 100), 50); // a strip narrower than 1 counts as 1
    EXPECT_DOUBLE_EQ(timeAt(300, 600, 0), 0.0005);
    EXPECT_DOUBLE_EQ(markerPosition(600, 150, 60), 240);
    EXPECT_DOUBLE_EQ(markerPosition(600, 100, 120), 720); // markers are not clamped
}

TEST(TimelineGeometry, PartMarkers)
{
    // Markers are the multiples of the part length strictly below the duration: 60 and 120 fit in
    // 150, 180 does not. Text with surrounding spaces, zero, negative or non-finite values gives
    // no markers, and neither does a NaN duration.
    const struct {
        const char* text;
        double duration;
        QList<double> markers;
    } cases[] = {
        {"60", 150, {60, 120}},
        {"60", 120, {60}}, // a cut on the very end is not drawn
        {"60", 59, {}},
        {"0", 150, {}},
        {"-5", 150, {}},
        {"abc", 150, {}},
        {" 60", 150, {}},
        {"60 ", 150, {}},
        {"", 150, {}},
        {"nan", 150, {}},
        {"inf", 150, {}},
        {"30", kNaN, {}},
        {"2.5", 10, {2.5, 5, 7.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(partMarkers(QString::fromLatin1(c.text), c.duration), c.markers);
    }
}

TEST(TimelineGeometry, PartMarkersStopAtFiveHundred)
{
    const QList<double> markers = partMarkers(QStringLiteral("0.1"), 3600);
    // This must stop the test on failure, because first() and last() need a non-empty list.
    ASSERT_EQ(markers.size(), 500);
    EXPECT_NEAR(markers.first(), 0.1, 1e-9);
    EXPECT_NEAR(markers.last(), 50, 1e-9);
    // Uncapped, this would ask for about 10^15 markers, so the limit has to end the generation
    // itself; trimming a finished list would be too late.
    EXPECT_EQ(partMarkers(QStringLiteral("0.000001"), 1e9).size(), 500);
}

TEST(TimelineGeometry, SequenceMarkersAreTheLaterClipStarts)
{
    EXPECT_EQ(sequenceMarkers({0, 4, 9.5}), (QList<double>{4, 9.5}));
    EXPECT_EQ(sequenceMarkers({0}), QList<double>{});
    // An empty list has no first start to leave out and must be handled without removing one.
    EXPECT_EQ(sequenceMarkers({}), QList<double>{});
}

TEST(PlayerGeometry, AspectFitCentresThePicture)
{
    // The smaller of the two scales wins and the spare room is halved. For 1080 × 1920 that is 540
    // / 1920 = 0.28125, giving a width of 303.75 and a left edge of (960 - 303.75) / 2 = 328.125.
    // An empty picture ends as a zero-size rectangle at the centre.
    const struct {
        const char* name;
        QSizeF picture, area;
        QRectF fit;
    } cases[] = {
        {"same ratio", {1920, 1080}, {960, 540}, {0, 0, 960, 540}},
        {"bars left and right", {1080, 1920}, {960, 540}, {328.125, 0, 303.75, 540}},
        {"bars above and below", {1920, 800}, {960, 540}, {0, 70, 960, 400}},
        {"empty picture counts as 1 × 1", {0, 0}, {960, 540}, {480, 270, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aspectFitRect(c.picture, c.area), c.fit);
    }
}

TEST(CropGeometry, WindowOfTheCanvasOnThePicture)
{
    // x and y are shares of the free room, not coordinates. The portrait window is 540 × 0.5625 =
    // 303.75 wide, leaving 656.25, and half of that is 328.125. Zoom divides both sides, so zoom 4
    // gives 240 × 135. The window is in the area's coordinates: the square case adds the 120 wide
    // side bar to half of 420, giving 330.
    const struct {
        const char* name;
        QSizeF area, picture;
        double ratio, x, y, zoom;
        QRectF window;
    } cases[] = {
        {"portrait canvas on a wide picture", {960, 540}, {1920, 1080}, 0.5625, 0.5, 0.5, 1, {328.125, 0, 303.75, 540}},
        {"portrait canvas at the left", {960, 540}, {1920, 1080}, 0.5625, 0, 0.5, 1, {0, 0, 303.75, 540}},
        {"wide canvas covers a wide picture", {960, 540}, {1920, 1080}, 16.0 / 9.0, 0.5, 0.5, 1, {0, 0, 960, 540}},
        {"zoom 4 is a quarter as wide", {960, 540}, {1920, 1080}, 16.0 / 9.0, 0.5, 0.5, 4, {360, 202.5, 240, 135}},
        {"zoom 4 at bottom right", {960, 540}, {1920, 1080}, 16.0 / 9.0, 1, 1, 4, {720, 405, 240, 135}},
        {"square canvas in a player wider than the picture",
         {1200, 540},
         {1920, 1080},
         1,
         0.5,
         0.5,
         1,
         {330, 0, 540, 540}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CropLayout layout = cropLayout(c.area, c.picture, c.ratio, c.x, c.y, c.zoom);
        EXPECT_NEAR(layout.window.x(), c.window.x(), 1e-9);
        EXPECT_NEAR(layout.window.y(), c.window.y(), 1e-9);
        EXPECT_NEAR(layout.window.width(), c.window.width(), 1e-9);
        EXPECT_NEAR(layout.window.height(), c.window.height(), 1e-9);
    }
    const CropLayout barred = cropLayout({1200, 540}, {1920, 1080}, 1, 0.5, 0.5, 1);
    EXPECT_EQ(barred.picture, QRectF(120, 0, 960, 540));
    EXPECT_DOUBLE_EQ(barred.baseWidth, 540);
}

TEST(CropGeometry, MoveDragFollowsThePointerAndStopsAtTheEdges)
{
    // The pointer's travel is divided by the free room: 65.625 / (960 - 303.75) = 0.1, added to
    // 0.5. With next to no room the quotient would be meaningless or jump wildly, so there is no
    // place at all.
    const struct {
        const char* name;
        double origin, translation, picture, crop;
        std::optional<double> place;
    } cases[] = {
        {"one to one", 0.5, 65.625, 960, 303.75, 0.6},
        {"far past the right", 0.5, 5000, 960, 303.75, 1.0},
        {"far past the left", 0.5, -5000, 960, 303.75, 0.0},
        {"no room", 0.5, 100, 960, 960, std::nullopt},
        {"room of 0.1 only", 0.5, 100, 960.1, 960, std::nullopt},
        {"NaN place", kNaN, 10, 960, 300, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> place = movedCropPlace(c.origin, c.translation, c.picture, c.crop);
        // Once both sides agree on having a value, reading the expected place below is valid too.
        ASSERT_EQ(place.has_value(), c.place.has_value());
        if (place) {
            EXPECT_NEAR(*place, *c.place, 1e-9);
        }
    }
}

TEST(CropGeometry, ResizeDragKeepsTheZoomBetweenOneAndFour)
{
    // The dragged width sets the zoom as base / width: 960 / (240 + 240) = 2. The width is held
    // between a quarter of the base and the base, which gives the limits 4 and 1. It also stays at
    // least 1, so a base of 2 reaches zoom 2 rather than 4.
    const struct {
        const char* name;
        double original, translation, base, zoom;
    } cases[] = {
        {"larger", 240, 240, 960, 2},
        {"far right", 480, 5000, 960, 1},
        {"far left", 480, -5000, 960, 4},
        {"unchanged", 480, 0, 960, 2},
        {"tiny picture never below one point", 2, -5, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(resizedCropZoom(c.original, c.translation, c.base), c.zoom);
    }
}
