/*
 * Checks small pieces of the interface on their own, without a model or a main window: the choice
 * card, the converter's progress row and the onboarding column. Sizes are compared with the
 * widgets' own hints rather than with pixel counts, so the tests do not depend on the font. Forced
 * accessibility settings decide whether the onboarding column fades in or appears at once.
 */
#include "app/ChoiceCard.h"
#include "app/ConverterProgressRow.h"
#include "app/OnboardingView.h"
#include "app/Palette.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"

#include "TestEnvironment.h"

#include <QTest>

#include <QVBoxLayout>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

// Clears on both sides because the settings object is shared: the onboarding test ends with
// reduced motion still forced.
class PiecesTest : public ::testing::Test {
protected:
    void SetUp() override { AccessibilitySettings::shared().clearForced(); }
    void TearDown() override { AccessibilitySettings::shared().clearForced(); }
};

} // namespace

TEST_F(PiecesTest, ChoiceCardShowsTheModelsChoiceAndCallsItsAction)
{
    int calls = 0;
    ChoiceCard card(QStringLiteral("1080p"), QStringLiteral("MP4 · H.264"), QStringLiteral("Best"), false,
                    [&] { ++calls; });
    // The card is not in a layout, so it needs a size of its own before the click, which goes to
    // its centre.
    card.resize(360, card.sizeHint().height());
    EXPECT_FALSE(card.isChecked());
    EXPECT_EQ(card.accessibleDescription(), QStringLiteral("Premium quality"));
    QTest::mouseClick(&card, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    // The card does not toggle itself: it shows what the owner says.
    EXPECT_FALSE(card.isChecked());
    card.setSelected(true);
    EXPECT_TRUE(card.isChecked()); // announced as selected

    ChoiceCard plain(QStringLiteral("MP3"), std::nullopt, std::nullopt, true, {});
    EXPECT_TRUE(plain.accessibleDescription().isEmpty());
    EXPECT_LT(plain.sizeHint().height(), card.sizeHint().height());
}

TEST_F(PiecesTest, ChoiceCardWrapsItsTextsInsteadOfCuttingThem)
{
    // In a narrow panel the title and subtitle take more lines; the card grows to show them whole.
    ChoiceCard card(QStringLiteral("MP4 · H.264"), QStringLiteral("Best compatibility · recommended"), std::nullopt,
                    false, [] {});
    const int wide = card.sizeHint().width();
    EXPECT_TRUE(card.hasHeightForWidth());
    EXPECT_TRUE(card.sizePolicy().hasHeightForWidth());
    EXPECT_EQ(card.heightForWidth(wide), card.sizeHint().height()) << "one line each where they fit";
    EXPECT_GT(card.heightForWidth(wide * 2 / 3), card.sizeHint().height());
    // If the minimum were wider than this, a layout could not make the card narrow enough to wrap.
    EXPECT_LT(card.minimumSizeHint().width(), wide * 2 / 3);

    // Laid out narrow, the card gets the taller height.
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inLayout = new ChoiceCard(
        QStringLiteral("MP4 · H.264"), QStringLiteral("Best compatibility · recommended"), std::nullopt, false, [] {},
        &holder);
    layout->addWidget(inLayout);
    // Takes up the spare part of the 400 pixels, so the card gets just the height it asks for.
    layout->addStretch(1);
    holder.resize(wide * 2 / 3, 400);
    holder.show();
    // Applies the layout now, without waiting for the event loop, so the heights below are final.
    layout->activate();
    EXPECT_EQ(inLayout->height(), inLayout->heightForWidth(inLayout->width()));
    EXPECT_GT(inLayout->height(), inLayout->sizeHint().height());
}

TEST_F(PiecesTest, ConverterProgressRowIsTheSmoothRowTitledConverting)
{
    ConverterProgressRow row;
    EXPECT_EQ(row.title(), QStringLiteral("Converting"));
    // No fraction has been set yet, so the row shows a word in place of a percentage.
    EXPECT_EQ(row.trailingText(), QStringLiteral("Processing"));
    row.setFraction(0.5);
    EXPECT_EQ(row.accessibilityValue(), QStringLiteral("50 percent"));
}

TEST_F(PiecesTest, OnboardingColumnFadesInUnlessMotionIsReduced)
{
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, false);
    OnboardingView view([] {});
    EXPECT_DOUBLE_EQ(view.appearOpacity(), 0.0);
    EXPECT_DOUBLE_EQ(view.appearOffset(), 8.0);
    view.resize(600, 610);
    view.show();
    EXPECT_LT(view.appearOpacity(), 1.0);
    // An exact comparison works only if the fade ends on 1.0 itself and not just near it.
    ASSERT_TRUE(waitUntil([&] { return view.appearOpacity() == 1.0; }, 10000));
    EXPECT_DOUBLE_EQ(view.appearOffset(), 0.0);
    // In the 600-wide sheet the column keeps its 410 maximum.
    EXPECT_LE(view.centreColumn()->width(), 410);

    // Forced before the second view is built. That view must be complete right after show(), with
    // no waiting.
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    OnboardingView still([] {});
    still.show();
    EXPECT_DOUBLE_EQ(still.appearOpacity(), 1.0);
    EXPECT_DOUBLE_EQ(still.appearOffset(), 0.0);
}
