/*
 * Picks one line out of ffmpeg's messages by walking a cleaned copy backwards twice, so that the
 * newest match wins. The first pass looks for a named cause or an input path, the second for
 * anything but a stock closing line. Each pass holds back the newest line of its weaker kind and
 * gives it only when nothing better turns up.
 */
#include "engine/ffmpeg/FFmpegFailureText.h"

#include <QRegularExpression>

#include <algorithm>

namespace FFmpegFailureText {

namespace {

bool startsWithAny(const QString& line, const QStringList& starts)
{
    return std::any_of(starts.begin(), starts.end(), [&line](const QString& s) { return line.startsWith(s); });
}

bool containsAny(const QString& line, const QStringList& parts, Qt::CaseSensitivity sensitivity)
{
    // Every string contains the empty string, so an empty input path would otherwise match every
    // line.
    return std::any_of(parts.begin(), parts.end(), [&line, sensitivity](const QString& part) {
        return !part.isEmpty() && line.contains(part, sensitivity);
    });
}

} // namespace

QString meaningfulLine(const QStringList& lines, const QStringList& inputPaths, const QString& fallback)
{
    // Anchored at the start: "[h264 @ 0x55d0] Invalid data found" becomes "Invalid data found",
    // while brackets further along stay.
    static const QRegularExpression prefix(QStringLiteral("^\\[[^\\]]* @ 0x[0-9a-fA-F]+\\]\\s*"));
    static const QStringList causes{QStringLiteral("Unable to open"), QStringLiteral("No such file"),
                                    QStringLiteral("Invalid data found"), QStringLiteral("not found")};
    static const QStringList wrappers{QStringLiteral("Failed to inject frame into filter network"),
                                      QStringLiteral("Error while decoding stream"),
                                      QStringLiteral("Error while processing the decoded data")};
    static const QStringList generic{QStringLiteral("Nothing was written into output file"),
                                     QStringLiteral("Conversion failed!"), QStringLiteral("Exiting normally")};

    QStringList cleaned;
    for (QString line : lines) {
        line.remove(prefix);
        line = line.trimmed();
        if (!line.isEmpty())
            cleaned << line;
    }

    QString wrapped;
    for (qsizetype i = cleaned.size() - 1; i >= 0; --i) {
        const QString& line = cleaned.at(i);
        if (!containsAny(line, causes, Qt::CaseInsensitive) && !containsAny(line, inputPaths, Qt::CaseSensitive))
            continue;
        if (!startsWithAny(line, wrappers))
            return line;
        // Going backwards, the first wrapper met is the newest, so older ones must not replace it.
        if (wrapped.isEmpty())
            wrapped = line;
    }
    if (!wrapped.isEmpty())
        return wrapped;

    QString lastGeneric;
    for (qsizetype i = cleaned.size() - 1; i >= 0; --i) {
        const QString& line = cleaned.at(i);
        if (!startsWithAny(line, generic))
            return line;
        if (lastGeneric.isEmpty())
            lastGeneric = line;
    }
    return lastGeneric.isEmpty() ? fallback : lastGeneric;
}

} // namespace FFmpegFailureText
