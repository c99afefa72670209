/*
 * Tests the look of buttons, cards, glass surfaces and text fields on two levels. The table tests
 * call plain look functions with state values and compare the numbers they return. The widget
 * tests build real widgets, send them pointer events and read currentLook(), geometry or grabbed
 * pictures. Accessibility settings and theme are shared objects, so the fixture resets them around
 * each test. Animated values need time to arrive: a test either waits for the end value or forces
 * Reduce Motion, under which the new look applies at once.
 */
#include "ui/AccessibilitySettings.h"
#include "ui/GlassSurface.h"
#include "ui/GlassSurfaceLook.h"
#include "ui/PrimaryButton.h"
#include "ui/PrimaryButtonLook.h"
#include "ui/QuietSurface.h"
#include "ui/QuietSurfaceLook.h"
#include "ui/SecondaryButton.h"
#include "ui/SecondaryButtonLook.h"
#include "ui/Theme.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

class LooksTest : public ::testing::Test {
protected:
    void SetUp() override { AccessibilitySettings::shared().clearForced(); }
    void TearDown() override
    {
        AccessibilitySettings::shared().clearForced();
        // Later tests rely on the light scheme, for example when a pixel is compared with
        // controlBackground(false).
        Theme::shared().setDark(false);
    }
    static void force(AccessibilitySettings::Setting s, bool value)
    {
        AccessibilitySettings::shared().setForced(s, value);
    }
    // Hover is simulated by an event, so the result does not depend on where the real pointer is.
    // sendEvent() delivers before it returns and takes no ownership, which is why the event can
    // live on the stack and the look can be read right after.
    static void enter(QWidget* w)
    {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(w, &event);
    }
    static void leave(QWidget* w)
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(w, &event);
    }
};

struct ButtonState {
    const char* name;
    bool enabled, hovered, pressed;
};

// The position in this table is the index into the expected values of both button tests, so a row
// added, removed or moved here needs the same change in those two tables.
const ButtonState kStates[] = {
    {"enabled at rest", true, false, false},
    {"enabled hovered", true, true, false},
    {"enabled pressed hovered", true, true, true},
    {"disabled", false, false, false},
    {"disabled under the pointer", false, true, false},
};

} // namespace

TEST_F(LooksTest, SecondaryButtonFollowsTheStateTable)
{
    struct Expected {
        qreal fill, brightness, opacity, offset, scale;
    };
    // In the order of kStates. Pressing keeps the hover fill of 0.09 but drops the opacity to 0.75
    // and trades the one pixel rise for a scale of 0.98. The two disabled rows are equal because a
    // disabled button shows no hover.
    const Expected expected[] = {
        {0.045, 0, 1, 0, 1},   {0.09, 0.035, 1, -1, 1}, {0.09, 0.035, 0.75, 0, 0.98},
        {0.045, 0, 0.4, 0, 1}, {0.045, 0, 0.4, 0, 1},
    };
    for (bool reduceMotion : {false, true}) {
        for (size_t i = 0; i < std::size(kStates); ++i) {
            const ButtonState& s = kStates[i];
            // Hover and press are passed as progress values; this table covers the two ends, 0 and
            // 1, and not the steps between them.
            const auto look = looks::secondaryButton(s.enabled, s.hovered ? 1 : 0, s.pressed ? 1 : 0, reduceMotion);
            SCOPED_TRACE(std::string(s.name) + (reduceMotion ? " / reduce motion" : ""));
            EXPECT_DOUBLE_EQ(look.fillOpacity, expected[i].fill);
            EXPECT_DOUBLE_EQ(look.brightness, expected[i].brightness);
            EXPECT_DOUBLE_EQ(look.opacity, expected[i].opacity);
            EXPECT_DOUBLE_EQ(look.borderOpacity, 0.08);
            // Reduce Motion keeps fills and opacities but never moves or scales.
            EXPECT_DOUBLE_EQ(look.offsetY, reduceMotion ? 0 : expected[i].offset);
            EXPECT_DOUBLE_EQ(look.scale, reduceMotion ? 1 : expected[i].scale);
        }
    }
}

TEST_F(LooksTest, PrimaryButtonFollowsTheStateTableInBothSchemes)
{
    struct Expected {
        qreal opacity, shadow, offset, scale;
    };
    // In the order of kStates. The opacity falls from 1 at rest to 0.88 hovered and 0.78 pressed,
    // and the shadow goes away on press. Disabled stays at 0.36 with or without the pointer.
    const Expected expected[] = {
        {1, 0.12, 0, 1}, {0.88, 0.12, -1, 1}, {0.78, 0, 0, 0.98}, {0.36, 0, 0, 1}, {0.36, 0, 0, 1},
    };
    for (bool dark : {false, true}) {
        for (bool reduceMotion : {false, true}) {
            for (size_t i = 0; i < std::size(kStates); ++i) {
                const ButtonState& s = kStates[i];
                const auto look =
                    looks::primaryButton(s.enabled, s.hovered ? 1 : 0, s.pressed ? 1 : 0, reduceMotion, dark);
                SCOPED_TRACE(std::string(s.name) + (dark ? " / dark" : " / light") +
                             (reduceMotion ? " / reduce motion" : ""));
                // Dark: a white block with black text; light: a black block with white text.
                EXPECT_EQ(look.fill, dark ? QColor(Qt::white) : QColor(Qt::black));
                EXPECT_EQ(look.text, dark ? QColor(Qt::black) : QColor(Qt::white));
                EXPECT_DOUBLE_EQ(look.opacity, expected[i].opacity);
                EXPECT_DOUBLE_EQ(look.shadowOpacity, expected[i].shadow);
                EXPECT_DOUBLE_EQ(look.offsetY, reduceMotion ? 0 : expected[i].offset);
                EXPECT_DOUBLE_EQ(look.scale, reduceMotion ? 1 : expected[i].scale);
            }
        }
    }
}

TEST_F(LooksTest, QuietSurfaceFollowsPointerContrastAndMotion)
{
    struct Case {
        const char* name;
        bool lift, hovered, reduceMotion, contrast;
        qreal border, shadow, blur, shadowY, liftY;
    };
    // Increased contrast sets the border to 0.3 whatever the hover state, in place of 0.075 or
    // 0.15. Reduce Motion takes away only the rise of two pixels: the hovered shadow still grows
    // from 0.015 to 0.055, its blur from 3 to 10 and its offset from 1 to 5.
    const Case cases[] = {
        {"no lift, at rest", false, false, false, false, 0.075, 0.015, 3, 1, 0},
        {"no lift ignores the pointer", false, true, false, false, 0.075, 0.015, 3, 1, 0},
        {"no lift, increased contrast", false, true, false, true, 0.3, 0.015, 3, 1, 0},
        {"lift, hovered", true, true, false, false, 0.15, 0.055, 10, 5, -2},
        {"lift, hovered, reduce motion", true, true, true, false, 0.15, 0.055, 10, 5, 0},
        {"lift, hovered, increased contrast", true, true, false, true, 0.3, 0.055, 10, 5, -2},
        {"lift, at rest, increased contrast", true, false, false, true, 0.3, 0.015, 3, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = looks::quietSurface(c.hovered ? 1 : 0, c.lift, c.reduceMotion, c.contrast);
        EXPECT_DOUBLE_EQ(look.borderOpacity, c.border);
        EXPECT_DOUBLE_EQ(look.shadowOpacity, c.shadow);
        EXPECT_DOUBLE_EQ(look.shadowBlur, c.blur);
        EXPECT_DOUBLE_EQ(look.shadowOffsetY, c.shadowY);
        EXPECT_DOUBLE_EQ(look.liftOffsetY, c.liftY);
    }
}

TEST_F(LooksTest, GlassSurfaceChoosesOpaqueOrMaterialLook)
{
    const QColor tint(200, 40, 40);
    // Five flags give 32 combinations. Reduced transparency or increased contrast alone is enough
    // for the opaque look, so 24 of them are opaque and 8 use the material.
    for (bool dark : {false, true}) {
        for (bool reduceTransparency : {false, true}) {
            for (bool contrast : {false, true}) {
                for (bool prominent : {false, true}) {
                    for (bool tinted : {false, true}) {
                        SCOPED_TRACE(testing::Message()
                                     << "dark " << dark << " rt " << reduceTransparency << " ic " << contrast
                                     << " prominent " << prominent << " tint " << tinted);
                        const auto look = looks::glassSurface(prominent, tinted ? std::optional(tint) : std::nullopt,
                                                              reduceTransparency, contrast, dark);
                        if (reduceTransparency || contrast) {
                            EXPECT_EQ(look.kind, looks::GlassSurfaceLook::Kind::opaque);
                            // In the opaque look the tint becomes the fill itself, which is why
                            // the separate tint must be empty here.
                            EXPECT_EQ(look.fill, tinted ? tint : Theme::controlBackground(dark));
                            EXPECT_DOUBLE_EQ(look.borderOpacity, 0.22);
                            EXPECT_FALSE(look.hasShadow);
                            EXPECT_FALSE(look.tint.has_value());
                        } else {
                            EXPECT_EQ(look.kind, looks::GlassSurfaceLook::Kind::material);
                            EXPECT_EQ(look.tint.has_value(), tinted);
                            if (tinted) {
                                // QColor stores alpha as an integer, so a fraction comes back
                                // rounded and needs a tolerance. Even in 8 bits 0.92 would be 235
                                // of 255, about 0.9216, which is within 0.005.
                                EXPECT_NEAR(look.tint->alphaF(), 0.92, 0.005);
                            }
                            EXPECT_NEAR(look.gradientStart.alphaF(), dark ? 0.22 : 0.95, 0.005);
                            EXPECT_NEAR(look.gradientMiddle.alphaF(), 0.07, 0.005);
                            EXPECT_NEAR(look.gradientEnd.alphaF(), 0.12, 0.005);
                            EXPECT_TRUE(look.hasShadow);
                            // The scheme decides how strong the shadow is, while prominence
                            // decides how large and how low it is.
                            EXPECT_DOUBLE_EQ(look.shadowOpacity, dark ? 0.1 : 0.035);
                            EXPECT_DOUBLE_EQ(look.shadowBlur, prominent ? 16 : 10);
                            EXPECT_DOUBLE_EQ(look.shadowOffsetY, prominent ? 6 : 3);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(LooksTest, DisabledButtonUnderThePointerShowsHoverLookAtOnceWhenEnabled)
{
    SecondaryButton button(QStringLiteral("Retry"));
    button.resize(button.sizeHint());
    button.setEnabled(false);
    enter(&button);
    // The pointer is tracked while disabled (the hover state runs its animation to the end)...
    ASSERT_TRUE(waitUntil([&] { return button.hoverProgress() == 1.0; }, 10000));
    auto look = button.currentLook();
    EXPECT_DOUBLE_EQ(look.fillOpacity, 0.045);
    EXPECT_DOUBLE_EQ(look.opacity, 0.4);
    EXPECT_DOUBLE_EQ(look.offsetY, 0);
    // ...so enabling shows the hover look without another pointer move.
    button.setEnabled(true);
    // The look is a copy of the values at the time of the call, so it has to be fetched again
    // after each change. No wait is needed here, as the hover progress already stands at 1.
    look = button.currentLook();
    EXPECT_DOUBLE_EQ(look.fillOpacity, 0.09);
    EXPECT_DOUBLE_EQ(look.brightness, 0.035);
    EXPECT_DOUBLE_EQ(look.offsetY, -1);
    leave(&button);
    ASSERT_TRUE(waitUntil([&] { return button.hoverProgress() == 0.0; }, 10000));
    EXPECT_DOUBLE_EQ(button.currentLook().fillOpacity, 0.045);
}

TEST_F(LooksTest, PressAndHoverApplyAtOnceUnderReduceMotion)
{
    force(AccessibilitySettings::Setting::reduceMotion, true);
    for (bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        PrimaryButton primary(QStringLiteral("Get started"));
        enter(&primary);
        EXPECT_DOUBLE_EQ(primary.currentLook().opacity, 0.88); // no animation: at once
        EXPECT_DOUBLE_EQ(primary.currentLook().offsetY, 0);
        // setDown() changes the state without emitting pressed(), so the signal is sent by hand,
        // as it would come with a real press.
        primary.setDown(true);
        Q_EMIT primary.pressed();
        // The press wins over the hover that is still on: 0.78 in place of 0.88. The scale stays
        // at 1 only because motion is reduced.
        EXPECT_DOUBLE_EQ(primary.currentLook().opacity, 0.78);
        EXPECT_DOUBLE_EQ(primary.currentLook().shadowOpacity, 0);
        EXPECT_DOUBLE_EQ(primary.currentLook().scale, 1);
        EXPECT_EQ(primary.currentLook().fill, dark ? QColor(Qt::white) : QColor(Qt::black));
    }
    SecondaryButton a(QStringLiteral("A"));
    // A button made without the two numbers has to measure the same as one made with 11 and 7.
    SecondaryButton b(QStringLiteral("A"), 11, 7);
    EXPECT_EQ(a.sizeHint(), b.sizeHint());
    SecondaryButton tight(QStringLiteral("A"), 10, 7);
    // The first number counts on both sides, so 10 in place of 11 makes the button 2 pixels
    // narrower.
    EXPECT_EQ(tight.sizeHint().width() + 2, a.sizeHint().width());
}

TEST_F(LooksTest, BusyButtonShowsAMovingIndicatorThatStandsStillUnderReduceMotion)
{
    PrimaryButton button(QStringLiteral("Analyzing"));
    button.setEnabled(false);
    // Taken before the busy state, as the button must return to exactly this size at the end.
    const QSize idle = button.sizeHint();
    button.setBusy(true);
    EXPECT_GT(button.sizeHint().width(), idle.width()); // room for the indicator before the text
    const QImage first = button.grab().toImage();
    // It turns: the picture changes on its own.
    EXPECT_TRUE(waitUntil([&] { return button.grab().toImage() != first; }, 5000));

    force(AccessibilitySettings::Setting::reduceMotion, true);
    const QImage still = button.grab().toImage();
    // Makes sure there is a picture at all; two empty images would also compare equal below.
    EXPECT_NE(still, QImage());
    // Time has to pass here: the check is that nothing moves during several frames of the turn.
    vantle::test::processEventsFor(150);
    EXPECT_EQ(button.grab().toImage(), still);

    // Motion back on: it turns again; not busy: the plain label.
    force(AccessibilitySettings::Setting::reduceMotion, false);
    EXPECT_TRUE(waitUntil([&] { return button.grab().toImage() != still; }, 5000));
    button.setBusy(false);
    EXPECT_EQ(button.sizeHint(), idle);
}

TEST_F(LooksTest, QuietSurfaceWidgetLiftsOnlyWithLiftAndMotion)
{
    QuietSurface still(14, false);
    enter(&still);
    // Without lift the surface does not even record the pointer, so no hover look can appear.
    EXPECT_FALSE(still.isHovered());
    EXPECT_DOUBLE_EQ(still.currentLook().borderOpacity, 0.075);

    QuietSurface card(14, true);
    card.resize(200, 100);
    const QRectF resting = card.cardRect();
    enter(&card);
    ASSERT_TRUE(waitUntil([&] { return card.currentLook().liftOffsetY == -2.0; }, 10000));
    // The card rises inside its widget: cardRect() is in the widget's own coordinates and its top
    // moves up by two.
    EXPECT_DOUBLE_EQ(card.cardRect().top(), resting.top() - 2);
    EXPECT_DOUBLE_EQ(card.currentLook().borderOpacity, 0.15);
    leave(&card);
    ASSERT_TRUE(waitUntil([&] { return card.currentLook().liftOffsetY == 0.0; }, 10000));

    // Both settings are switched on while the card is at rest, so the next hover shows them
    // together: the contrast border, the larger shadow and no rise.
    force(AccessibilitySettings::Setting::reduceMotion, true);
    force(AccessibilitySettings::Setting::increaseContrast, true);
    enter(&card);
    EXPECT_DOUBLE_EQ(card.currentLook().borderOpacity, 0.3);
    EXPECT_DOUBLE_EQ(card.currentLook().shadowOpacity, 0.055); // at once
    EXPECT_DOUBLE_EQ(card.currentLook().liftOffsetY, 0);
}

TEST_F(LooksTest, RestingCardsSitOnTheColumnWithTheirShadowOutsideTheSpacing)
{
    QWidget column;
    column.setAutoFillBackground(true);
    // The layout and both cards belong to the column, which deletes them when it goes out of
    // scope.
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(22);
    auto* upper = new QuietSurface(14, false, &column);
    auto* lower = new QuietSurface(14, false, &column);
    upper->setFixedHeight(60);
    lower->setFixedHeight(60);
    layout->addWidget(upper);
    layout->addWidget(lower);
    layout->addStretch(1);
    column.resize(400, 260);
    column.show();
    // Geometry is only meaningful once the column is shown and its layout has run; until then the
    // lower card may still sit at the top.
    ASSERT_TRUE(waitUntil([&] { return upper->isVisible() && lower->geometry().top() > 0; }, 10000));

    // What the user sees as the card is the whole widget: the gap between two cards is the layout's
    // spacing, and their edges lie on the column's margins.
    EXPECT_EQ(upper->cardRect(), QRectF(upper->rect()));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The upper card covers
    // rows 28 to 87, so the lower one starts at 110 and 110 - 88 = 22.
    EXPECT_EQ(lower->geometry().top() - (upper->geometry().bottom() + 1), 22);
    EXPECT_EQ(upper->geometry().left(), 28);
    EXPECT_EQ(upper->geometry().right() + 1, 400 - 28);

    // The resting shadow is still drawn, just outside the card: right under its bottom edge the column
    // is darker than in the middle of the gap.
    const QImage picture = column.grab().toImage();
    const int x = upper->geometry().center().x();
    // The gap covers rows 88 to 109; this samples row 89, close to the edge, and the next line row
    // 99, near the middle. Widget coordinates are used as picture coordinates, which needs a
    // device pixel ratio of 1.
    const int underEdge = upper->geometry().bottom() + 2;
    const int midGap = upper->geometry().bottom() + 12;
    EXPECT_LT(qGray(picture.pixel(x, underEdge)), qGray(picture.pixel(x, midGap)));
}

// Cards that lift under the pointer, each alone in a row widget as list rows are: the card is the row's
// width, the gap between two cards is the spacing plus the two pixels kept for the lift, and the shadow
// is drawn in the list, outside the rows, also after the rows moved.
TEST_F(LooksTest, LiftingCardsInRowsDrawTheirShadowOutsideTheRows)
{
    QWidget column;
    column.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&column);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(26);
    // Inserting by index keeps each row above the stretch and lets the test push existing rows
    // down later. The column owns the row and the row owns the card, so the returned pointer is
    // only borrowed.
    auto addRow = [&](int index) {
        auto* row = new QWidget(&column);
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* card = new QuietSurface(15, true, row);
        card->setFixedHeight(60);
        rowLayout->addWidget(card);
        layout->insertWidget(index, row);
        return card;
    };
    QuietSurface* upper = addRow(0);
    QuietSurface* lower = addRow(1);
    layout->addStretch(1);
    column.resize(400, 400);
    column.show();
    // cardRect() is relative to the card's widget. Mapped to the column, it can be compared
    // between rows and used to pick pixels from the column's picture.
    auto cardInColumn = [&](QuietSurface* card) {
        return card->cardRect().translated(card->mapTo(&column, QPoint())).toAlignedRect();
    };
    // The first row ends at 28 + 60 = 88, so a top beyond 100 shows that the lower card has been
    // laid out below it.
    ASSERT_TRUE(waitUntil([&] { return lower->isVisible() && cardInColumn(lower).top() > 100; }, 10000));

    const QRect top = cardInColumn(upper);
    const QRect bottom = cardInColumn(lower);
    EXPECT_EQ(top.left(), 28);
    EXPECT_EQ(top.right() + 1, 400 - 28);
    EXPECT_EQ(bottom.top() - (top.bottom() + 1), 26 + 2);

    // Compares a point 14 pixels below the card with one 24 pixels below; darker at 14 means the
    // large hover shadow reaches there. Position and picture are taken anew on each call, so it
    // also works after the card has moved.
    auto shadowUnder = [&](QuietSurface* card) {
        const QRect rect = cardInColumn(card);
        const QImage picture = column.grab().toImage();
        return qGray(picture.pixel(rect.center().x(), rect.bottom() + 14)) <
               qGray(picture.pixel(rect.center().x(), rect.bottom() + 24));
    };
    // At rest the faint shadow stays right under the edge; hovered, it reaches further down and the card
    // rises two pixels.
    const QImage resting = column.grab().toImage();
    EXPECT_LT(qGray(resting.pixel(bottom.center().x(), bottom.bottom() + 2)),
              qGray(resting.pixel(bottom.center().x(), bottom.bottom() + 12)));
    EXPECT_FALSE(shadowUnder(lower));
    enter(lower);
    // 0.055 is the final hover value, so the rise of two pixels is complete as well when the
    // position is checked next.
    ASSERT_TRUE(waitUntil([&] { return lower->currentLook().shadowOpacity == 0.055; }, 10000));
    EXPECT_EQ(cardInColumn(lower).top(), bottom.top() - 2);
    EXPECT_TRUE(shadowUnder(lower));

    // A row put above both moves them: the hovered card's shadow moves along.
    addRow(0);
    // The new row adds its height of 60 and a spacing of 26. The lower card is still raised by 2,
    // so it ends 84 pixels below its resting place, well past the 60 waited for.
    ASSERT_TRUE(waitUntil([&] { return cardInColumn(lower).top() > bottom.top() + 60; }, 10000));
    EXPECT_TRUE(shadowUnder(lower));
    leave(lower);
    ASSERT_TRUE(waitUntil([&] { return lower->currentLook().shadowOpacity == 0.015; }, 10000));
    EXPECT_FALSE(shadowUnder(lower));
}

TEST_F(LooksTest, GlassWidgetFollowsReduceTransparency)
{
    GlassSurface glass;
    EXPECT_EQ(glass.currentLook().kind, looks::GlassSurfaceLook::Kind::material);
    force(AccessibilitySettings::Setting::reduceTransparency, true);
    // Read without waiting: the change between material and opaque must take effect at once.
    EXPECT_EQ(glass.currentLook().kind, looks::GlassSurfaceLook::Kind::opaque);
}

TEST_F(LooksTest, AccessibilityOverridesAndAnimationDurations)
{
    auto& a11y = AccessibilitySettings::shared();
    // Forced off first, so that switching it on below is a real change whatever the system's own
    // setting is. The counter is connected only after this, which keeps it at 0 until then.
    force(AccessibilitySettings::Setting::reduceMotion, false);
    EXPECT_EQ(a11y.animationDuration(180), 180);
    int changes = 0;
    QObject::connect(&a11y, &AccessibilitySettings::changed, &a11y, [&] { ++changes; });
    force(AccessibilitySettings::Setting::reduceMotion, true);
    EXPECT_EQ(a11y.animationDuration(180), 0);
    EXPECT_EQ(changes, 1);
    force(AccessibilitySettings::Setting::reduceMotion, true);
    EXPECT_EQ(changes, 1); // no change, no signal
    // The lambda writes to a local variable while the settings object lives on. Without this, a
    // change made later, such as clearing the overrides in TearDown(), could call it after the
    // variable is gone.
    QObject::disconnect(&a11y, nullptr, &a11y, nullptr);
}

TEST_F(LooksTest, AppearanceTextPicksTheScheme)
{
    EXPECT_TRUE(Theme::isDarkAppearance(QStringLiteral("dark")));
    // Only the exact lower-case word selects the dark scheme; other spellings, unknown words and
    // empty text fall back to light.
    for (const char* other : {"light", "", "Dark", "DARK", "night"})
        EXPECT_FALSE(Theme::isDarkAppearance(QString::fromUtf8(other))) << other;
    Theme::shared().setDark(true);
    // setDark() has to update the application's palette too, so widgets that take their colours
    // from it follow the scheme.
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::windowBackground(true));
    Theme::shared().setDark(false);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::windowBackground(false));
}

#include "ui/QuietTextFieldStyle.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QStyleOptionFrame>

TEST_F(LooksTest, EveryLineEditGetsTheQuietFieldUnlessItOptsOut)
{
    // Declared before the fields so that it is destroyed after them: setStyle() does not take
    // ownership, and a field must not outlive its style.
    QuietTextFieldStyle style;
    QLineEdit field;
    field.setStyle(&style);
    QLineEdit plain;
    plain.setProperty("quietTextField", false);
    plain.setStyle(&style);
    EXPECT_TRUE(QuietTextFieldStyle::appliesTo(&field));
    EXPECT_FALSE(QuietTextFieldStyle::appliesTo(&plain));
    // Padded 11 by 9 on the card, plus the room for its resting shadow.
    const QMargins m = QuietTextFieldStyle::shadowMargins();
    const QSize contents(100, 16);
    QStyleOptionFrame option;
    option.initFrom(&field);
    // The padding counts on both sides, 2 x 11 = 22 and 2 x 9 = 18, so contents of 100 by 16
    // become 122 by 34 before the shadow margins are added.
    EXPECT_EQ(style.sizeFromContents(QStyle::CT_LineEdit, &option, contents, &field),
              contents + QSize(22 + m.left() + m.right(), 18 + m.top() + m.bottom()));
    EXPECT_EQ(style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field), 0);
    // Drawn: the card's control-background fill shows inside the field.
    field.resize(200, field.sizeHint().height());
    const QImage image = field.grab().toImage();
    // The field holds no text, so the pixel in its middle shows the fill and not a letter.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), Theme::controlBackground(false));
    QSpinBox spin;
    // A spin box contains a line edit of its own. It must be left out without setting the
    // property, as it is part of another control.
    EXPECT_FALSE(QuietTextFieldStyle::appliesTo(spin.findChild<QLineEdit*>()));
}
