#pragma once

#include <exception>

// The standard cancellation error: a run stopped because the user cancelled it. Analyses and caption
// runs drop it silently; downloads and conversions end in their cancelled state.
class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Whether a stored failure is the cancellation error.
inline bool isCancellation(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}
