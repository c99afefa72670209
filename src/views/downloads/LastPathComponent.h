#pragma once

#include <QString>

namespace downloadviews {

// The last component of a folder path ("/home/a/Music/" → "Music"; "/" stays "/").
QString lastPathComponent(const QString& path);

} // namespace downloadviews
