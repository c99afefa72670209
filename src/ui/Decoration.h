#pragma once

class QObject;
class QWidget;

// Widgets that only decorate (a symbol beside its text, an illustration) and stay out of the way of
// assistive technology: their element has no name, no text, no role and the invisible state, so a screen
// reader passes over it instead of reading a private-use character or an unnamed image.
namespace decoration {

// Marks the widget as decoration (best in its constructor, before assistive technology has seen it).
void hideFromAccessibility(QWidget* widget);
bool isHiddenFromAccessibility(const QObject* object);

} // namespace decoration
