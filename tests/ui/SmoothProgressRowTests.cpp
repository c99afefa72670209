/*
 * Checks how a progress row eases its bar toward a reported fraction and what it tells sighted
 * users and assistive technology meanwhile. The fixture builds rows on a clock moved by hand:
 * setFraction starts a change, and a rise gets no further until advance raises the clock and runs
 * a step. Two readings are held against each other, the eased position behind displayed and
 * trailingText, and the reported target behind the accessible value. Reduced motion lives in
 * shared settings, so it is forced off before each test and released afterwards.
 */
#include "ui/AccessibilitySettings.h"
#include "ui/SmoothProgressRow.h"

#include <QAccessible>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The row with a clock the test moves by hand; steps are run explicitly.
class SmoothProgressRowTest : public ::testing::Test {
protected:
    // Left to the desktop, reduced motion could be on; changes would then show at once and the
    // timed expectations would fail.
    void SetUp() override
    {
        AccessibilitySettings::shared().clearForced();
        AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, false);
    }
    // The settings object outlives the fixture, so a forced value left in place would reach the
    // tests that run next.
    void TearDown() override { AccessibilitySettings::shared().clearForced(); }

    // The clock goes in before the fraction, because a rise has to be timed from the test's clock
    // from its very start. A given fraction arrives through setFraction as the row's first known
    // value; without one, setFraction is not called at all.
    std::unique_ptr<SmoothProgressRow> makeRow(std::optional<double> fraction = std::nullopt, bool active = true,
                                               const QString& label = QStringLiteral("Processing"))
    {
        auto row = std::make_unique<SmoothProgressRow>(QStringLiteral("Converting"), std::nullopt, active, label);
        row->setClock([this] { return now; });
        if (fraction)
            row->setFraction(fraction);
        return row;
    }
    void advance(SmoothProgressRow& row, double seconds)
    {
        now += seconds;
        row.step();
    }
    // Seconds until the row stops easing, in 10 ms steps.
    double timeToSettle(SmoothProgressRow& row)
    {
        double elapsed = 0;
        // The limit of 10 s on the test's clock ends the loop for a row that never settles. A row
        // that is not easing gives 0.
        while (row.isEasing() && elapsed < 10) {
            advance(row, 0.01);
            elapsed += 0.01;
        }
        return elapsed;
    }

    // Rows read this through the fixture, so rows of one test share the time, and no row may be
    // stepped once the fixture is gone.
    double now = 100.0;
};

} // namespace

TEST_F(SmoothProgressRowTest, FirstHalfRisesEvenlyOverNineTenthsOfASecond)
{
    auto row = makeRow(0.5);
    EXPECT_EQ(row->accessibilityValue(), QStringLiteral("50 percent")); // the target, from the start
    EXPECT_DOUBLE_EQ(row->displayed(), 0.0);
    EXPECT_EQ(row->trailingText(), QStringLiteral("0%"));
    advance(*row, 0.45);
    // Half of the 0.9 s gives half of the rise: 0.5 * 0.45 / 0.9 = 0.25.
    EXPECT_NEAR(row->displayed(), 0.25, 1e-9);
    EXPECT_EQ(row->trailingText(), QStringLiteral("25%"));
    advance(*row, 0.45);
    EXPECT_DOUBLE_EQ(row->displayed(), 0.5);
    EXPECT_FALSE(row->isEasing());
    EXPECT_EQ(row->trailingText(), QStringLiteral("50%"));
}

TEST_F(SmoothProgressRowTest, SmallRiseTakesTheFloorOfAFifthOfASecond)
{
    auto row = makeRow(0.2);
    timeToSettle(*row);
    row->setFraction(0.25);
    // At 0.9 s for a rise of 0.5, a rise of 0.05 would last only 0.09 s, so the floor of 0.22 s
    // applies. The tolerance leaves room for one 10 ms step too many.
    EXPECT_NEAR(timeToSettle(*row), 0.22, 0.011);
    EXPECT_DOUBLE_EQ(row->displayed(), 0.25);
}

TEST_F(SmoothProgressRowTest, FirstValueOfOneAndFallsShowAtOnce)
{
    auto full = makeRow(1.0);
    EXPECT_DOUBLE_EQ(full->displayed(), 1.0);
    EXPECT_FALSE(full->isEasing());
    EXPECT_EQ(full->trailingText(), QStringLiteral("100%"));

    auto row = makeRow(0.8);
    timeToSettle(*row);
    row->setFraction(0.2);
    // No step has run since the call, so the fall has to happen inside setFraction itself.
    EXPECT_DOUBLE_EQ(row->displayed(), 0.2);
    EXPECT_FALSE(row->isEasing());
}

TEST_F(SmoothProgressRowTest, OutOfRangeValuesAreClampedAndShareAKey)
{
    auto low = makeRow(-0.5);
    // A negative fraction still counts as known: the row shows 0% and not its label.
    EXPECT_EQ(low->trailingText(), QStringLiteral("0%"));
    EXPECT_EQ(low->accessibilityValue(), QStringLiteral("0 percent"));

    auto high = makeRow(1.5);
    EXPECT_DOUBLE_EQ(high->displayed(), 1.0);

    auto row = makeRow(0.3);
    timeToSettle(*row);
    row->setFraction(1.2);
    advance(*row, 0.5);
    const double midway = row->displayed();
    EXPECT_GT(midway, 0.3);
    EXPECT_LT(midway, 1.0);
    row->setFraction(1.5); // same target: the run goes on undisturbed
    EXPECT_DOUBLE_EQ(row->displayed(), midway);
    EXPECT_TRUE(row->isEasing());
    // The rise from 0.3 to the clamped 1.0 is 0.7 and lasts 0.7 * 0.9 / 0.5 = 1.26 s; 0.5 s have
    // passed, which leaves 0.76 s.
    advance(*row, 0.76);
    EXPECT_DOUBLE_EQ(row->displayed(), 1.0);
}

TEST_F(SmoothProgressRowTest, UnknownFractionResetsAndShowsTheLabel)
{
    // Infinity is treated as unknown, like NaN, and not clamped to 1 as 1.5 is.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        auto row = makeRow(0.6);
        timeToSettle(*row);
        row->setFraction(bad);
        EXPECT_DOUBLE_EQ(row->displayed(), 0.0);
        EXPECT_EQ(row->trailingText(), QStringLiteral("Processing"));
        EXPECT_EQ(row->accessibilityValue(), QStringLiteral("Processing"));
        // The next known fraction rises from 0 again, or shows full at once when it is 1.
        row->setFraction(0.4);
        EXPECT_DOUBLE_EQ(row->displayed(), 0.0);
        EXPECT_TRUE(row->isEasing());
        // Losing the fraction breaks off the rise to 0.4 and makes the next value a first one
        // again, which is why 1.0 then shows without easing.
        row->setFraction(std::nullopt);
        row->setFraction(1.0);
        EXPECT_DOUBLE_EQ(row->displayed(), 1.0);
    }
    // With an empty label the bar's text stays empty, but the accessible value falls back to a
    // phrase so that a reader has something to say.
    auto bare = makeRow(std::nullopt, false, QString());
    EXPECT_EQ(bare->trailingText(), QString());
    EXPECT_EQ(bare->accessibilityValue(), QStringLiteral("In progress"));
}

TEST_F(SmoothProgressRowTest, ReduceMotionShowsEveryChangeAtOnce)
{
    // Replaces the value forced in SetUp, and comes before makeRow so that the row's first
    // fraction is covered too.
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    auto row = makeRow(0.5);
    EXPECT_DOUBLE_EQ(row->displayed(), 0.5);
    row->setFraction(0.9);
    EXPECT_DOUBLE_EQ(row->displayed(), 0.9);
    EXPECT_FALSE(row->isEasing());
}

TEST_F(SmoothProgressRowTest, NewFractionDuringARiseStartsFromWhereTheBarStands)
{
    auto row = makeRow(0.5);
    advance(*row, 0.45);
    ASSERT_NEAR(row->displayed(), 0.25, 1e-9);
    row->setFraction(0.75); // rise 0.5 from 0.25: 0.9 s
    advance(*row, 0.45);
    EXPECT_NEAR(row->displayed(), 0.5, 1e-9);
    EXPECT_EQ(row->accessibilityValue(), QStringLiteral("75 percent"));
}

TEST_F(SmoothProgressRowTest, AssistiveTechnologyReadsAProgressBarNamedAfterTheTitle)
{
    // A known fraction gives a whole percentage and no description; an unknown one gives no value
    // and puts the label in the description. The percentage is cut, not rounded: 0.4567 is 45.67
    // percent and reads as 45.
    const struct {
        const char* name;
        std::optional<double> fraction;
        QString unknownLabel;
        std::optional<int> value; // none: no value at all
        QString description;
    } cases[] = {
        {"known", 0.4567, QStringLiteral("Working"), 45, QString()},
        {"clamped above", 1.5, QStringLiteral("Working"), 100, QString()},
        {"clamped below", -0.5, QStringLiteral("Working"), 0, QString()},
        {"unknown", std::nullopt, QStringLiteral("Working"), std::nullopt, QStringLiteral("Working")},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), QStringLiteral("Working"), std::nullopt,
         QStringLiteral("Working")},
        {"unknown without a label", std::nullopt, QString(), std::nullopt, QStringLiteral("In progress")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = makeRow(c.fraction, true, c.unknownLabel);
        row->setTitle(QStringLiteral("Compressing"));
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row.get());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->role(), QAccessible::ProgressBar);
        EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Compressing"));
        EXPECT_EQ(element->text(QAccessible::Description), c.description);
        EXPECT_EQ(element->childCount(), 0);
        QAccessibleValueInterface* value = element->valueInterface();
        // For an unknown fraction the value interface itself is missing, so the case ends here,
        // before the checks that dereference it.
        if (!c.value) {
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(element->text(QAccessible::Value), QString());
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue(), QVariant(*c.value));
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), 100);
        EXPECT_EQ(element->text(QAccessible::Value), QString::number(*c.value) + QStringLiteral(" percent"));
    }

    // The value follows the reported fraction at once, not the eased bar, and goes when progress is lost.
    auto row = makeRow(0.2, true, QStringLiteral("Working"));
    // The same element is kept across the changes below, while its value interface is asked for
    // anew each time, since it comes and goes with the fraction.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(row.get());
    row->setFraction(0.8);
    ASSERT_NE(element->valueInterface(), nullptr);
    EXPECT_EQ(element->valueInterface()->currentValue(), QVariant(80));
    EXPECT_LT(row->displayed(), 0.8);
    row->setFraction(std::nullopt);
    EXPECT_EQ(element->valueInterface(), nullptr);
    EXPECT_EQ(element->text(QAccessible::Description), QStringLiteral("Working"));
}
