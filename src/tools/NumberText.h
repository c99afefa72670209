#pragma once

#include <QString>

#include <optional>

// Numbers written into ffmpeg arguments and read from typed text. Never depends on the process locale.
namespace NumberText {

// The shortest decimal text that reads back as the same value, in fixed notation (never "1e-05"),
// always with a fractional part: 5 → "5.0", 0.25 → "0.25", 1e-05 → "0.00001".
QString decimal(double value);

// value with exactly `decimals` digits after the point ("%.6f" without the locale).
QString fixed(double value, int decimals);

// A number typed by the user: white space around it ignored, "," read as ".", an optional sign and
// exponent; nothing else (no hex, "inf", "nan", grouping or units). Absent when the text is not entirely
// such a number or the value is not finite.
std::optional<double> parseTyped(const QString& text);

} // namespace NumberText
