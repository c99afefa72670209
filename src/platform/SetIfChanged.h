#pragma once

#include <utility>

namespace platform {

// Stores value in field when it differs from what the field holds, and says whether it did, so a setter
// emits its change signal only for a real change:
//     if (platform::setIfChanged(m_title, title))
//         Q_EMIT titleChanged();
template <typename T, typename U> [[nodiscard]] bool setIfChanged(T& field, U&& value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace platform
