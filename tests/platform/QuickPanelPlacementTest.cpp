#include "platform/PanelPlacement.h"
#include "platform/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

struct PlacementCase {
    const char* name;
    QRect full;
    QRect available;
    int inset;
    QRect expected;
};

TEST(PanelPlacementTest, TopCentreOfTheAvailableAreaOrHangingFromTheTop)
{
    const PlacementCase cases[] = {
        // 600 available: 568 wide; 6 below the top panel (28 high).
        {"narrow", QRect(0, 0, 600, 400), QRect(0, 28, 600, 372), 0, QRect(16, 34, 568, 234)},
        // From 652 on: 620 wide.
        {"exactly wide", QRect(0, 0, 652, 500), QRect(0, 0, 652, 500), 0, QRect(16, 6, 620, 234)},
        {"wide", QRect(0, 0, 1280, 800), QRect(0, 32, 1280, 768), 0, QRect(330, 38, 620, 234)},
        // A side dock narrows the available area; the card still centres on the whole screen.
        {"side dock", QRect(0, 0, 640, 480), QRect(64, 0, 576, 480), 0, QRect(48, 6, 544, 234)},
        // A second screen right of the first.
        {"second screen", QRect(1280, 0, 1920, 1080), QRect(1280, 24, 1920, 1056), 0, QRect(1930, 30, 620, 234)},
        // With a top inset the card hangs from the screen's top edge and grows by the inset.
        {"inset 32", QRect(0, 0, 1512, 982), QRect(0, 32, 1512, 950), 32, QRect(446, 0, 620, 266)},
        {"inset 32, narrow", QRect(0, 0, 600, 400), QRect(0, 32, 600, 368), 32, QRect(16, 0, 568, 266)},
    };
    for (const PlacementCase& c : cases) {
        EXPECT_EQ(platform::PanelPlacement::topCentre(c.full, c.available, c.inset), c.expected) << c.name;
    }
}

TEST(PasteboardTest, ConcealedTransientAndGeneratedContentIsRecognised)
{
    using platform::Pasteboard;
    const QStringList text{QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
    EXPECT_FALSE(Pasteboard::isConcealed(text, {}));
    for (const QString& marker : Pasteboard::concealedFormats()) {
        EXPECT_TRUE(Pasteboard::isConcealed(text + QStringList{marker}, {})) << marker.toStdString();
        EXPECT_TRUE(Pasteboard::isConcealed(text + QStringList{QStringLiteral("application/") + marker}, {}))
            << marker.toStdString();
    }
    EXPECT_TRUE(Pasteboard::isConcealed(text + QStringList{Pasteboard::passwordManagerHintFormat()}, "secret"));
    EXPECT_TRUE(Pasteboard::isConcealed(text, "secret\n"));
    EXPECT_FALSE(Pasteboard::isConcealed(text + QStringList{Pasteboard::passwordManagerHintFormat()}, "accepted"));
    EXPECT_FALSE(Pasteboard::isConcealed(text + QStringList{QStringLiteral("org.nspasteboard.Other")}, {}));
}

} // namespace
