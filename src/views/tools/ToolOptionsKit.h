#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;

// The small building blocks of a video tool's options column: its text kinds and the titles of an option's
// cases. The labelled controls most option groups are made of have their own files (OptionPicker,
// SecondsField, WrappingToggle).
namespace tooloptions {

// A 13 px semibold title.
QLabel* heading(const QString& text, QWidget* parent);
// A wrapping caption in the quiet tone.
QLabel* caption(const QString& text, QWidget* parent);
// A wrapping callout-sized note in the quiet tone.
QLabel* note(const QString& text, QWidget* parent);
// Tells the layouts from `widget` up to its window that its height for a given width may have changed.
// Layouts cache the heights of wrapped texts per width and drop them only for a widget whose size hint
// changed, so new texts or shown rows inside a card would otherwise keep the card at its old height.
void heightChanged(QWidget* widget);

// The titles of an option's cases, in the cases' order (the entries of its pop-up).
template <typename Case, typename Title> QStringList titles(const QList<Case>& cases, Title title)
{
    QStringList list;
    for (const Case& c : cases)
        list << title(c);
    return list;
}

} // namespace tooloptions
