#pragma once

#include <QColor>

// The main window's three colours, following the window's colour scheme.
namespace palette {

// The window background: pages and panels stand on it.
QColor canvas();
// The primary colour at 0.035: the queue's faint fill and the thumbnail placeholder.
QColor panel();
// The primary colour at 0.56: secondary texts of the pages.
QColor quiet();

} // namespace palette
