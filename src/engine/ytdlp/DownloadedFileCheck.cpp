/*
 * Looks for signs that ffmpeg did not write a file to its end, in two separate ways. The value
 * from reportSetting has to be in the environment before ffmpeg starts; once the run is over,
 * reportedWriteFailure scans the same folder for the reports it left. Independently,
 * readableLength runs ffmpeg over the finished file, and its result goes to reachesHeaderLength
 * for comparison with the header. The functions share no state in memory: the report folder is the
 * one link between the first two.
 */
#include "engine/ytdlp/DownloadedFileCheck.h"

#include "engine/common/ToolLookup.h"
#include "engine/common/ToolWriteFailure.h"
#include "platform/ProcessHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DownloadedFileCheck {

namespace {

// The output file named by one of ffmpeg's failure lines ("Error writing trailer of file:/a/b.mp4: No
// space left on device", "Error closing file file:/a/b.mp4: …"); empty for any other line.
QString failedOutput(const QString& line)
{
    static const QLatin1StringView openings[] = {
        QLatin1StringView("Error writing trailer of "),
        QLatin1StringView("Error closing file "),
    };
    for (QLatin1StringView opening : openings) {
        // The opening may stand anywhere in the line, so a prefix that ffmpeg puts before its
        // message does no harm.
        const qsizetype at = line.indexOf(opening);
        if (at < 0)
            continue;
        QString rest = line.mid(at + opening.size());
        // The path itself may contain ": ", so the cut is made at the last one: "file:/a/b: c.mp4:
        // No space left on device" gives "/a/b: c.mp4".
        const qsizetype reason = rest.lastIndexOf(QLatin1String(": "));
        if (reason <= 0)
            return {};
        rest.truncate(reason);
        if (rest.startsWith(QLatin1String("file:")))
            rest.remove(0, 5);
        return QFileInfo(rest).isAbsolute() ? rest : QString();
    }
    return {};
}

} // namespace

QString reportSetting(const QString& folder)
{
    // In the file= value "\" and ":" are escaped with "\", and "%" introduces %p (program) and %t (time).
    QString escaped = QDir(folder).absolutePath();
    // Backslashes go first; done later, this step would also double the ones added in front of
    // colons. "C:/50%" becomes "C\:/50%%".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char(':'), QLatin1String("\\:"));
    escaped.replace(QLatin1Char('%'), QLatin1String("%%"));
    // Level 16: errors only.
    return QStringLiteral("file=") + escaped + QStringLiteral("/%p-%t.log:level=16");
}

ReportedWriteFailure reportedWriteFailure(const QString& folder)
{
    ReportedWriteFailure failure;
    // Sorting by name fixes the order of the reports, and with it which error number is kept
    // below.
    const QStringList reports = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
    for (const QString& name : reports) {
        QFile report(QDir(folder).filePath(name));
        if (!report.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(report.readAll());
        const int number = ToolWriteFailure::inOutput(text);
        // A report without a write failure contributes no file names either.
        if (number == 0)
            continue;
        // The first number found stays; later reports can still add files.
        if (failure.errorNumber == 0)
            failure.errorNumber = number;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const QString file = failedOutput(line.trimmed());
            if (!file.isEmpty() && !failure.files.contains(file))
                failure.files << file;
        }
    }
    return failure;
}

std::optional<double> readableLength(const QString& ffmpeg, const QString& path,
                                     const std::shared_ptr<DownloadTaskControl>& control)
{
    platform::ProcessOptions options;
    options.program = ffmpeg;
    // The "?" makes both stream selections optional, so a file without video or without audio is
    // still read. "-progress pipe:1" prints key=value lines on standard output, which the loop
    // below picks up.
    options.arguments = {QStringLiteral("-nostdin"),  QStringLiteral("-hide_banner"),
                         QStringLiteral("-v"),        QStringLiteral("error"),
                         QStringLiteral("-i"),        QStringLiteral("file:") + QFileInfo(path).absoluteFilePath(),
                         QStringLiteral("-map"),      QStringLiteral("0:v?"),
                         QStringLiteral("-map"),      QStringLiteral("0:a?"),
                         QStringLiteral("-c"),        QStringLiteral("copy"),
                         QStringLiteral("-f"),        QStringLiteral("null"),
                         QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                         QStringLiteral("-nostats"),  QStringLiteral("-")};
    options.environment = YTDLPService::toolEnvironment().toStringList();
    options.mergeStderrIntoStdout = true;
    const std::shared_ptr<platform::ProcessHandle> process = platform::ProcessHandle::create(std::move(options));
    process->start();
    std::optional<qint64> lastMicroseconds;
    bool ended = false;
    process->readLines(
        [&](const QByteArray& line) {
            // Later values replace earlier ones, so the last position reached remains. A value
            // that is not a number, or is negative, leaves the previous one in place.
            if (line.startsWith("out_time_us=")) {
                bool ok = false;
                const qint64 value = line.mid(12).trimmed().toLongLong(&ok);
                if (ok && value >= 0)
                    lastMicroseconds = value;
            } else if (line.trimmed() == "progress=end") {
                ended = true;
            }
            // Cancellation is noticed when a line arrives. The second condition keeps further
            // lines from requesting termination again.
            if (control && control->isCancelled() && !process->terminationRequested())
                process->terminate();
        },
        nullptr);
    const platform::ProcessExit exit = process->waitForExit();
    // A position alone is not enough: ffmpeg must also have exited normally with code 0 and
    // printed its closing progress line. A last value of 12500000 then gives 12.5 seconds.
    if (exit.crashed || exit.code != 0 || !ended || !lastMicroseconds)
        return std::nullopt;
    return static_cast<double>(*lastMicroseconds) / 1e6;
}

bool reachesHeaderLength(double readable, double header)
{
    // For a header length of 100 seconds, 99.6 passes and 99.4 does not.
    return readable >= header - 0.5;
}

} // namespace DownloadedFileCheck
