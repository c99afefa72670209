#pragma once

#include <QFont>
#include <QLabel>
#include <QMargins>

class QHBoxLayout;
class QVBoxLayout;

// The few building blocks the download views share: plain-text labels in the look's tones and
// margin-free layouts.
namespace downloadviews {

enum class Tone { primary, secondary, tertiary };

// A plain-text label (outside text is never read as markup) in the given font and tone.
QLabel* label(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);
// The same, wrapping onto as many lines as it needs.
QLabel* wrappingLabel(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);
void setTone(QWidget* widget, Tone tone);

QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins = {});
QHBoxLayout* row(QWidget* owner, int spacing, const QMargins& margins = {});

// The last component of a folder path ("/Users/a/Music/" → "Music").
QString lastPathComponent(const QString& path);

} // namespace downloadviews
