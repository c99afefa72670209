#include "platform/PanelPlacement.h"

#include <algorithm>

namespace platform {

QRect PanelPlacement::topCentre(const QRect& fullFrame, const QRect& availableFrame, int topInset)
{
    const int inset = std::max(topInset, 0);
    const int width = std::max(std::min(availableFrame.width() - widthMargin, maximumWidth), 0);
    const int height = baseHeight + inset;
    const int top = inset > 0 ? fullFrame.top() : availableFrame.top() + gapBelowTop;
    // The horizontal centre of the full frame (QRect's right() is one short of the edge).
    const int left = fullFrame.left() + (fullFrame.width() - width) / 2;
    return QRect(left, top, width, height);
}

} // namespace platform
