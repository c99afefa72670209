/*
 * Formats a byte count by scaling it in steps of 1000, rounding to the unit's decimals and
 * trimming trailing zeros; the sign is kept.
 */
#include "engine/ByteText.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace ByteText {

QString size(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 B");
    const QLocale c = QLocale::c();
    // The smallest qint64 has no positive counterpart, so the largest value stands in for its
    // magnitude.
    const qint64 magnitude = bytes == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : std::llabs(bytes);
    if (magnitude < 1000)
        return c.toString(bytes) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    while (unit < 5 && std::fabs(value) >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    // Rounding may carry the value up to the next unit (999,999 bytes -> "1 MB", not "1,000 KB").
    const double scale = std::pow(10.0, decimals[unit]);
    double rounded = std::round(value * scale) / scale;
    if (std::fabs(rounded) >= 1000.0 && unit < 5) {
        ++unit;
        // Rounds again from the unrounded value, since the next unit may show more decimals.
        rounded = std::round(value / 1000.0 * std::pow(10.0, decimals[unit])) / std::pow(10.0, decimals[unit]);
    }
    QString number = c.toString(rounded, 'f', decimals[unit]);
    // Zeros are trimmed only after a decimal point; otherwise "100" would shrink to "1".
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

}  // namespace ByteText
