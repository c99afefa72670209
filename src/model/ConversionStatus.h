#pragma once

#include <QHashFunctions>

// The state of the converter page.
enum class ConversionStatus { idle, converting, completed, failed, cancelled };

inline size_t qHash(ConversionStatus status, size_t seed = 0)
{
    return qHash(static_cast<int>(status), seed);
}
