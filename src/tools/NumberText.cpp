/*
 * Converts between doubles and text with to_chars and from_chars, which ignore the locale, so the
 * decimal sign written is a point on every system. Non-finite values are written as zero, and
 * typed text is accepted whole or not at all.
 */
#include "tools/NumberText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace NumberText {

QString decimal(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    char buffer[400];
    // The largest double has 309 digits before the point; with sign and point, the buffer leaves
    // room for 89 decimals.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

std::optional<double> parseTyped(const QString& text)
{
    std::string bytes = text.trimmed().toStdString();
    for (char& c : bytes) {
        if (c == ',')
            c = '.';
    }
    size_t start = 0;
    bool negative = false;
    // from_chars accepts no leading plus, so the sign is taken off here and applied at the end.
    if (!bytes.empty() && (bytes[0] == '+' || bytes[0] == '-')) {
        negative = bytes[0] == '-';
        start = 1;
    }
    // Only digits may start the number: from_chars would otherwise take "inf" and "nan".
    if (start >= bytes.size() || !(std::isdigit(static_cast<unsigned char>(bytes[start])) || bytes[start] == '.'))
        return std::nullopt;
    double value = 0;
    const char* first = bytes.data() + start;
    const char* last = bytes.data() + bytes.size();
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    // Stopping before the end means stray text: "1,234.5" has become "1.234.5", which parses only
    // up to the second point and is refused.
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace NumberText
