#pragma once

#include <QString>

class QLineEdit;

// Text fields follow their model through `QLineEdit::textChanged`, which fires for every change of the
// text: typing, pasting, undo and text set whole by assistive technology (dictation, automation). A view
// that puts the model's text back into such a field goes through show(), so it never calls back.
namespace fieldtext {

// Shows `text` in the field without emitting its signals; leaves the field alone when it already shows
// the text, so typing keeps its cursor and selection.
void show(QLineEdit* field, const QString& text);

} // namespace fieldtext
