#pragma once

#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QuietSurface;

// Small building blocks shared by the main window's pages.
namespace pagekit {

using viewkit::column;
using viewkit::divider;
using viewkit::row;
using viewkit::text;
using viewkit::Tone;
using viewkit::tracked;
using viewkit::wrappingText;

// A quiet surface with a layout of the given kind, spacing and padding.
QuietSurface* card(qreal radius, QBoxLayout*& layout, bool vertical, int spacing, const QMargins& padding,
                   QWidget* parent = nullptr);
// A symbol framed in a square tile on a quiet surface.
QuietSurface* symbolTile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius,
                         QWidget* parent = nullptr);
// Removes and deletes (later) every item of a layout.
void clear(QBoxLayout* layout);

} // namespace pagekit
