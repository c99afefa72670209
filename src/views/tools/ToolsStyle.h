#pragma once

#include <QColor>

class QWidget;

// The three colours of the tools views, taken from the primary label colour of the current scheme.
namespace ToolsStyle {

QColor border();  // 12 %: the outline of the empty state's front card
QColor quiet();   // 58 %: secondary texts (page summary, empty-state hint, bytes written, option hints)
QColor surface(); // 3.5 %: the back card of the empty-state illustration

// Gives a label (or any widget drawing with WindowText) the quiet colour, kept when the scheme changes.
void paintQuiet(QWidget* widget);

} // namespace ToolsStyle
