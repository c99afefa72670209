#pragma once

#include <QEasingCurve>

class QWidget;

namespace fade {

// Fades a widget that has just come in from transparent to opaque over durationMs, then removes the
// effect again. Nothing happens under Reduce Motion or while the widget's window is not on screen.
void in(QWidget* widget, int durationMs, QEasingCurve::Type curve);

} // namespace fade
