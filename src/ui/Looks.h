#pragma once

#include <QtGlobal>

// The computed looks of the shared surfaces and buttons are pure functions of their state, so that the
// painting code and the tests read the same numbers. `hover` and `press` run from 0 to 1 (they are
// animated between the two ends; 0 and 1 are the resting states).
namespace looks {

constexpr int kButtonAnimationMs = 140;
constexpr int kCardAnimationMs = 180;

inline qreal lerp(qreal from, qreal to, qreal t)
{
    return from + (to - from) * t;
}

inline qreal unit(qreal t)
{
    return qBound(0.0, t, 1.0);
}

} // namespace looks
