/*
 * Makes the labels of the options column from shared fonts and tones, and passes height changes on
 * to the layouts around a widget.
 */
#include "views/tools/ToolOptionsKit.h"

#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QLabel>

namespace tooloptions {

using viewkit::Tone;

QLabel* heading(const QString& text, QWidget* parent)
{
    return viewkit::wrappingText(text, Theme::systemFont(13, QFont::DemiBold), Tone::primary, parent);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return viewkit::wrappingText(text, Theme::font(TextStyle::caption), Tone::secondary, parent);
}

QLabel* note(const QString& text, QWidget* parent)
{
    return viewkit::wrappingText(text, Theme::font(TextStyle::callout), Tone::secondary, parent);
}

void heightChanged(QWidget* widget)
{
    // Stops short of the window, which is not updated itself; a null widget does nothing.
    for (QWidget* at = widget; at && !at->isWindow(); at = at->parentWidget())
        at->updateGeometry();
}

} // namespace tooloptions
