#pragma once

#include <QRect>

namespace platform {

// Where the quick-download panel goes on a screen: at the top centre, 32 points narrower than the
// screen's available area and at most 620 wide, 234 tall plus the top inset. With a top inset (a camera
// housing; Linux screens report none, but the inset stays a parameter) it hangs from the screen's top
// edge; without one, its top edge is 6 points below the top of the available area (below top panels).
struct PanelPlacement {
    static constexpr int widthMargin = 32;
    static constexpr int maximumWidth = 620;
    static constexpr int baseHeight = 234;
    static constexpr int gapBelowTop = 6;

    // fullFrame: the screen's whole geometry; availableFrame: the part not covered by panels and docks.
    static QRect topCentre(const QRect& fullFrame, const QRect& availableFrame, int topInset);
};

} // namespace platform
