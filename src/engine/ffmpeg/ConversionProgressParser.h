#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace ConversionService {

// One progress report posted while ffmpeg runs.
struct ConversionProgressUpdate {
    std::optional<double> fraction;
    std::optional<qint64> bytes;
    bool operator==(const ConversionProgressUpdate&) const = default;
};

// Reads ffmpeg's "-progress pipe:1" lines merged with its error lines. Shared by the converter and the
// video tools. The reader hands over every line, the last one too when it has no line feed.
class ConversionProgressParser {
public:
    explicit ConversionProgressParser(std::optional<double> duration, int keptMessages = 8);

    // One line without its line feed. Returns the report to post for an "out_time=" line (a time before
    // the start gives 0, never more than 0.99); keeps "total_size=" as the byte count and lines without
    // "=" as messages (the last keptMessages).
    std::optional<ConversionProgressUpdate> consume(const QByteArray& line);

    std::optional<qint64> bytes() const { return m_bytes; }
    const QStringList& messages() const { return m_messages; }
    // The errno of the write failure ffmpeg reported (ToolWriteFailure::inOutput over every line: the first
    // named cause, else EIO for a failed trailer or close), 0 when none. ffmpeg 5.1 exits 0 after a failed
    // trailer, so this is read whatever the exit status.
    int writeFailure() const { return m_writeFailure; }
    // The last message, or "Could not convert this file." when ffmpeg said nothing.
    QString failureMessage() const;

    // "hh:mm:ss.micro" as seconds, negative for "-hh:mm:ss.micro"; absent unless exactly three numeric
    // pieces.
    static std::optional<double> parseTime(const QString& text);

private:
    std::optional<double> m_duration;
    int m_keptMessages;
    std::optional<qint64> m_bytes;
    QStringList m_messages;
    int m_writeFailure = 0;
};

} // namespace ConversionService
