#pragma once

#include <QFont>

// The pixel size, weight and letter spacing of one text style.
struct TextStyleMetrics {
    int pixelSize;
    QFont::Weight weight;
    qreal tracking; // extra letter spacing in pixels
};
