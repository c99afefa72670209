#include "engine/ytdlp/ProgressLines.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace YTDLPService {

namespace {

constexpr double twoToThe63 = 9223372036854775808.0;

// The whole field as a decimal number ("12", "12.5", "1e6"), never locale-dependent; absent for "NA",
// an empty field, any other text and values that are not finite.
std::optional<double> number(QStringView field)
{
    char buffer[64];
    const qsizetype size = field.size();
    if (size == 0 || size > qsizetype(sizeof buffer))
        return std::nullopt;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = field[i].unicode();
        if (c > 0x7f)
            return std::nullopt;
        buffer[i] = static_cast<char>(c);
    }
    // Plain digits, the usual byte count, are read directly and exactly.
    if (size <= 18) {
        qint64 whole = 0;
        qsizetype i = 0;
        while (i < size && buffer[i] >= '0' && buffer[i] <= '9')
            whole = whole * 10 + (buffer[i++] - '0');
        if (i == size)
            return static_cast<double>(whole);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + size, value);
    if (error != std::errc() || end != buffer + size || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A byte count greater than 0 and below 2^63.
std::optional<qint64> positiveBytes(QStringView field)
{
    const std::optional<double> value = number(field);
    if (!value || *value <= 0 || *value >= twoToThe63)
        return std::nullopt;
    return static_cast<qint64>(*value);
}

const QLatin1String notAvailable("NA");

} // namespace

QString progressTemplate()
{
    return QStringLiteral("download:PROGRESS|%(info.format_id)s|%(progress.downloaded_bytes)s|%(progress.total_bytes)s|"
                          "%(progress.total_bytes_estimate)s|%(progress.speed)s|%(progress.status)s|"
                          "%(progress.filename)s");
}

QString resultTemplate()
{
    return QStringLiteral("after_move:RESULT|%(filepath)s");
}

QString stepTemplate()
{
    return QStringLiteral("post_process:STEP|%(filepath)s");
}

std::optional<DownloadProgress> parseProgress(QStringView line)
{
    // Fields 0 … 6 end at the first seven "|"; field 7 is the rest (a file name may hold "|").
    QStringView fields[8];
    qsizetype start = 0;
    for (int i = 0; i < 7; ++i) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'), start);
        if (bar < 0)
            return std::nullopt;
        fields[i] = line.mid(start, bar - start);
        start = bar + 1;
    }
    fields[7] = line.mid(start);

    const std::optional<double> downloaded = number(fields[2]);
    if (!downloaded || *downloaded < 0 || *downloaded >= twoToThe63)
        return std::nullopt;

    DownloadProgress progress;
    progress.downloaded = static_cast<qint64>(*downloaded);
    progress.total = positiveBytes(fields[3]);
    progress.estimatedTotal = positiveBytes(fields[4]);
    if (const std::optional<double> speed = number(fields[5]); speed && *speed >= 0)
        progress.speed = *speed;
    progress.finished = fields[6] == QLatin1String("finished");
    if (fields[7] != notAvailable)
        progress.filename = fields[7].toString();
    if (fields[1] != notAvailable)
        progress.formatID = fields[1].toString();
    return progress;
}

DownloadOutputReader::DownloadOutputReader(const DownloadJob& job) : m_job(job) {}

DownloadOutputReader::LineOutcome DownloadOutputReader::handleLine(const QByteArray& rawLine)
{
    LineOutcome outcome;
    const QString line = QString::fromUtf8(rawLine).trimmed();
    if (line.isEmpty())
        return outcome;

    if (line.startsWith(QLatin1String("PROGRESS|"))) {
        // A fragment was fetched since the last error: that error is no longer the current one.
        m_lastFailure = FragmentFailure::none;
        m_lastFailureFragment.clear();
        std::optional<DownloadProgress> progress = parseProgress(line);
        if (!progress) {
            // A file that an earlier run downloaded is reported finished without a downloaded count ("NA"):
            // nothing to report, but it is one of this run's files.
            static const QString countless = QStringLiteral("|NA|");
            const qsizetype count = line.indexOf(QLatin1Char('|'), line.indexOf(QLatin1Char('|')) + 1);
            if (count > 0 && QStringView(line).mid(count, countless.size()) == countless) {
                QString patched = line;
                patched.replace(count, countless.size(), QStringLiteral("|0|"));
                if (const std::optional<DownloadProgress> finished = parseProgress(patched);
                    finished && finished->finished)
                    noteFinished(*finished);
            }
            return outcome;
        }
        noteFinished(*progress);
        const std::optional<QString> key = m_job.progressPartKey(*progress);
        if (!key)
            return outcome;
        auto stored = std::find_if(m_partBytes.begin(), m_partBytes.end(),
                                   [&](const auto& entry) { return entry.first == *key; });
        if (stored != m_partBytes.end())
            stored->second = progress->downloaded;
        else
            m_partBytes.append({*key, progress->downloaded});
        if (m_job.maximumSourceBytes) {
            // Each count is below 2^63, so the sum of the (at most three) parts cannot overflow unsigned.
            quint64 sum = 0;
            for (const auto& entry : std::as_const(m_partBytes))
                sum += static_cast<quint64>(entry.second);
            if (sum > static_cast<quint64>(std::max<qint64>(0, *m_job.maximumSourceBytes)) && !m_sizeLimitExceeded) {
                m_sizeLimitExceeded = true;
                outcome.stopForSizeLimit = true;
            }
        }
        // Once the limit is passed the run is being stopped: what yt-dlp printed before the stop reached it (the
        // start of the next part, say) is not shown as progress of a download that is over.
        if (m_sizeLimitExceeded && !outcome.stopForSizeLimit)
            return outcome;
        outcome.progress = std::move(progress);
        return outcome;
    }
    if (line.startsWith(QLatin1String("RESULT|"))) {
        m_resultPath = line.mid(7);
        return outcome;
    }
    if (line.startsWith(QLatin1String("STEP|"))) {
        if (const QString file = line.mid(5); !file.isEmpty() && !m_stepFiles.contains(file))
            m_stepFiles << file;
        return outcome;
    }
    const bool refused = line.contains(QLatin1String("HTTP Error 403"), Qt::CaseInsensitive) ||
                         line.contains(QLatin1String("403: Forbidden"), Qt::CaseInsensitive);
    if (refused)
        m_forbidden = true;
    // The fetch errors yt-dlp reports while it repeats a fragment ("Got error: HTTP Error 403: Forbidden.
    // Retrying fragment 3 (1/3)...", then "ERROR: [download] Got error: …. Giving up after 3 retries")
    // before it gives up on it ("ERROR: fragment 3 not found, unable to continue"). A fragment over
    // "--max-filesize" is dropped without any such line.
    static const QRegularExpression retryingFragment(QStringLiteral("Retrying fragment (\\d+) "));
    static const QRegularExpression abortedFragment(
        QStringLiteral("^ERROR: fragment (\\d+) not found, unable to continue$"));
    if (line.contains(QLatin1String("Got error:"))) {
        m_lastFailure = refused ? FragmentFailure::forbidden : FragmentFailure::other;
        if (const QRegularExpressionMatch match = retryingFragment.match(line); match.hasMatch())
            m_lastFailureFragment = match.captured(1);
    }
    if (const QRegularExpressionMatch match = abortedFragment.match(line); match.hasMatch()) {
        m_abortedOnFragment = true;
        const bool sameFragment = m_lastFailureFragment.isEmpty() || m_lastFailureFragment == match.captured(1);
        m_fragmentFailure =
            m_lastFailure != FragmentFailure::none && sameFragment ? m_lastFailure : FragmentFailure::silent;
    }
    m_kept.push_back(line);
    if (m_kept.size() > maximumKeptLines)
        m_kept.pop_front();
    return outcome;
}

void DownloadOutputReader::noteFinished(const DownloadProgress& progress)
{
    if (!progress.finished || !progress.filename)
        return;
    if (!m_downloadedFiles.contains(*progress.filename))
        m_downloadedFiles.append(*progress.filename);
    if (m_job.progressPartKey(progress) && !m_finishedFiles.contains(*progress.filename))
        m_finishedFiles.append(*progress.filename);
}

QString DownloadOutputReader::failureMessage() const
{
    QStringList errors;
    for (const QString& line : m_kept) {
        if (line.contains(QLatin1String("error"), Qt::CaseInsensitive))
            errors << line;
    }
    if (!errors.isEmpty())
        return errors.join(QLatin1Char('\n'));
    if (!m_kept.empty())
        return m_kept.back();
    return QStringLiteral("The download failed.");
}

} // namespace YTDLPService
