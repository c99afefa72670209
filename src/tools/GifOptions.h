#pragma once

// The GIF maker's picture settings.
struct GifOptions {
    int width = 480; // pixels
    int fps = 15;

    bool operator==(const GifOptions&) const = default;
};
