#pragma once

#include <exception>

// The standard cancellation error: a run stopped because the user cancelled it. Analyses and caption
// runs drop it silently; downloads and conversions end in their cancelled state.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};
