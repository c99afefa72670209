#pragma once

// The text styles of the look, in pixel sizes (one point of the design is one pixel).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    caption2
};
