#pragma once

#include <QDateTime>

#include <memory>

// The time source of the model (the analysis cache's age, the elapsed time of an analysis). Tests give
// the model a clock they move by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

// The system clock (UTC).
std::shared_ptr<Clock> systemClock();
