/*
 * Turns byte counts, speeds and durations into short texts. Speeds and durations first pass
 * through one clamp to a non-negative 64-bit integer, and a speed is then written as a size.
 */
#include "engine/common/ByteText.h"

#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace ByteText {

QString size(qint64 bytes)
{
    if (bytes == 0)
        return QStringLiteral("0 B");
    const QLocale c = QLocale::c();
    // The smallest 64-bit value has no positive counterpart, so its magnitude is taken as the
    // largest value instead.
    const qint64 magnitude =
        bytes == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : std::llabs(bytes);
    if (magnitude < 1000)
        return c.toString(bytes) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));

    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    // 1,500,000 bytes start as 1500 KB and become 1.5 with unit 1, "MB". EB is the last unit.
    while (unit < 5 && std::fabs(value) >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    // Rounding may carry the value up to the next unit (999,999 bytes -> "1 MB", not "1,000 KB").
    const double scale = std::pow(10.0, decimals[unit]);
    double rounded = std::round(value * scale) / scale;
    if (std::fabs(rounded) >= 1000.0 && unit < 5) {
        ++unit;
        // Starts again from the unrounded value, since the next unit may keep more decimals than
        // the one scale was computed for.
        rounded = std::round(value / 1000.0 * std::pow(10.0, decimals[unit])) / std::pow(10.0, decimals[unit]);
    }
    QString number = c.toString(rounded, 'f', decimals[unit]);
    // "1.50" becomes "1.5" and "2.00" becomes "2". Without the test for a point, "500" would lose
    // its zeros.
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

namespace {

// Cuts a value to a whole number within 0 … the largest 64-bit value.
qint64 wholeNonNegative(double value)
{
    // NaN fails every comparison, so it needs its own test before the cast.
    if (std::isnan(value) || value <= 0)
        return 0;
    if (value >= 9223372036854775807.0) // 2^63: not representable
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(value);
}

} // namespace

QString rate(double bytesPerSecond)
{
    return size(wholeNonNegative(bytesPerSecond)) + QStringLiteral("/s");
}

QString time(double seconds)
{
    const qint64 whole = wholeNonNegative(seconds);
    const qint64 hours = whole / 3600;
    // 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: "1:02:05".
    const qint64 minutes = whole / 60 % 60;
    const qint64 secs = whole % 60;
    const QLatin1Char zero('0');
    if (whole < 3600)
        return QStringLiteral("%1:%2").arg(whole / 60).arg(secs, 2, 10, zero);
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, zero).arg(secs, 2, 10, zero);
}

} // namespace ByteText
