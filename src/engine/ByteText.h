#pragma once

#include <QString>
#include <QtGlobal>

// Byte, rate and time texts used by every view.
namespace ByteText {

// "0 B" for zero; otherwise a decimal (1000-based) file-size text: "1 byte", "999 bytes", "2 KB",
// "1.5 MB", "1.23 GB".
QString size(qint64 bytes);

}  // namespace ByteText
