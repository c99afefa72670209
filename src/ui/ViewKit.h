#pragma once

#include "ui/ElidedLabel.h"

#include <QFont>
#include <QLabel>
#include <QMargins>

class QHBoxLayout;
class QVBoxLayout;

// The basic building blocks every view shares: plain-text labels in the look's tones, a one-line
// eliding label (ElidedLabel, in its own file) and margin-free layouts.
namespace viewkit {

enum class Tone { primary, secondary, tertiary };

// A plain-text label (outside text is never read as markup) in the given font and tone.
QLabel* text(const QString& value, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);
// The same, wrapping onto as many lines as it needs.
QLabel* wrappingText(const QString& value, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);
void setTone(QWidget* widget, Tone tone);
// A font with letter tracking in pixels.
QFont tracked(QFont font, qreal tracking);

// A vertical (column) or horizontal (row) layout on owner with the given spacing and margins.
QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins = {});
QHBoxLayout* row(QWidget* owner, int spacing, const QMargins& margins = {});

// A horizontal one-pixel hairline in the palette's mid tone.
QWidget* divider(QWidget* parent = nullptr);

// The title to give a menu item (QAction) or a standard push or tool button so that it shows and is
// announced as `text` reads: Qt takes a single "&" there as the marker of a keyboard mnemonic and drops
// it, so every "&" is doubled. Not for the shared look buttons, which paint their text as written.
QString actionTitle(const QString& text);

} // namespace viewkit
