/*
 * Reads ffmpeg's output line by line, turning progress lines into fractions and keeping the last
 * plain lines as error text. State builds up across calls to consume: a byte count waits for the
 * next time line, and a detected write failure stays recorded. failureMessage then gives the
 * newest kept line.
 */
#include "engine/ffmpeg/ConversionProgressParser.h"

#include "engine/common/ToolWriteFailure.h"

#include <cerrno>

namespace ConversionService {

namespace {

// The loop refuses spaces and text such as "N/A". A lone sign passes it but fails in toLongLong,
// as does a number beyond 64 bits.
std::optional<qint64> parseInteger(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

ConversionProgressParser::ConversionProgressParser(std::optional<double> duration, int keptMessages)
    : m_duration(duration), m_keptMessages(keptMessages)
{
}

std::optional<double> ConversionProgressParser::parseTime(const QString& text)
{
    // ffmpeg writes a time before the start as "-00:00:07.119000": the sign belongs to the whole time,
    // not to the hours alone.
    QString magnitude = text.trimmed();
    const bool negative = magnitude.startsWith(QLatin1Char('-'));
    if (negative)
        magnitude.remove(0, 1);
    // Exactly three parts are required, so "N/A" gives nothing. "00:01:30.5" gives 0 + 60 + 30.5 =
    // 90.5 seconds.
    const QStringList pieces = magnitude.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    double parts[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        parts[i] = pieces.at(i).toLatin1().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    const double seconds = parts[0] * 3600 + parts[1] * 60 + parts[2];
    return negative ? -seconds : seconds;
}

std::optional<ConversionProgressUpdate> ConversionProgressParser::consume(const QByteArray& rawLine)
{
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    // Every line, a message naming a path with "=" in it too. A named cause wins over an unnamed one.
    if (m_writeFailure == 0 || m_writeFailure == EIO) {
        const int failure = ToolWriteFailure::inOutput(line);
        if (failure != 0 && (m_writeFailure == 0 || failure != EIO))
            m_writeFailure = failure;
    }
    if (line.startsWith(QLatin1String("total_size="))) {
        // Only stored, to be sent with the next out_time line. An unreadable size clears the
        // previous one.
        m_bytes = parseInteger(line.mid(11));
        return std::nullopt;
    }
    if (line.startsWith(QLatin1String("out_time="))) {
        // Without a positive length there is no fraction to compute, so no update is given.
        if (!m_duration || !(*m_duration > 0))
            return std::nullopt;
        const auto seconds = parseTime(line.mid(9));
        if (!seconds)
            return std::nullopt;
        double fraction = *seconds / *m_duration;
        if (!(fraction >= 0)) // negative or not a number
            fraction = 0;
        // Capped below 1, so a running conversion does not look finished: 99.5 of 100 seconds
        // reports 0.99.
        if (fraction > 0.99)
            fraction = 0.99;
        return ConversionProgressUpdate{fraction, m_bytes};
    }
    // Other progress keys contain "=" and are dropped here, which keeps them out of the error
    // text.
    if (!line.contains(QLatin1Char('='))) {
        m_messages.append(line);
        while (m_messages.size() > m_keptMessages)
            m_messages.removeFirst();
    }
    return std::nullopt;
}

QString ConversionProgressParser::failureMessage() const
{
    return m_messages.isEmpty() ? QStringLiteral("Could not convert this file.") : m_messages.last();
}

} // namespace ConversionService
