#pragma once

#include <QString>
#include <QtGlobal>

// Byte, rate and time texts used by every view.
namespace ByteText {

// "0 B" for zero; otherwise a decimal (1000-based) file-size text: "1 byte", "999 bytes", "2 KB",
// "1.5 MB", "1.23 GB".
QString size(qint64 bytes);

// The size text of a whole number of bytes followed by "/s" ("0 B/s" below one byte). Negative and
// not-a-number speeds count as 0; speeds beyond the 64-bit range are clamped.
QString rate(double bytesPerSecond);

// "m:ss" below an hour, "h:mm:ss" from an hour on, of whole seconds. Negative and not-a-number values
// count as 0; values beyond the 64-bit range are clamped.
QString time(double seconds);

} // namespace ByteText
