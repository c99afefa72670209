#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <optional>

// The symbol names the interface uses (the design's names, e.g. "arrow.down.to.line") drawn with
// glyphs of the Material Icons font. The names stay as they are wherever they are stored (a recipe
// keeps "slider.horizontal.3"); only drawing goes through this table.
namespace symbols {

// The glyph's code point for a symbol name; none for a name the table does not know.
std::optional<char16_t> codepoint(const QString& name);
// Every name of the table.
QStringList knownNames();
// The glyph as a one-character text (empty for an unknown name).
QString glyph(const QString& name);
// The icon font at the pixel size that matches text of `pointSize` (symbols are drawn a little larger
// than the text they stand beside) and the given weight.
QFont font(qreal pointSize, QFont::Weight weight = QFont::Normal);
// True when the icon font could be found.
bool fontAvailable();
// A square icon of the symbol, `pixelSize` wide, in the colour given.
QIcon icon(const QString& name, int pixelSize, const QColor& color);

} // namespace symbols
