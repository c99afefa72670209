#pragma once

#include "engine/ytdlp/DownloadJob.h"
#include "engine/ytdlp/DownloadProgress.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <deque>
#include <optional>
#include <utility>

// What yt-dlp prints for us during a download, and how one run's output is read.
namespace YTDLPService {

// The template behind "--progress-template": one "PROGRESS|" line per progress report of a download.
QString progressTemplate();
// The template behind "--print": the final path of the finished file.
QString resultTemplate();
// The template behind a second "--print": the file yt-dlp's steps after the download (merge, audio
// extraction, remux) start from, printed before they run: the downloaded file, or the merge's result.
QString stepTemplate();

// Reads one progress line: "PROGRESS|format id|downloaded|total|estimate|speed|status|file name", where
// the file name may itself hold "|" and "NA" marks a missing value. Absent when the line has fewer than
// eight fields or no usable downloaded count (not a number, negative, not finite or ≥ 2^63).
std::optional<DownloadProgress> parseProgress(QStringView line);

// The output of one yt-dlp download run, read line by line. Keeps the part byte counts for the size limit,
// the final path, whether the tool reported an HTTP 403 refusal, and the last 30 other lines for the error
// message. Not thread-safe: one reader thread feeds it.
class DownloadOutputReader {
public:
    explicit DownloadOutputReader(const DownloadJob& job);

    struct LineOutcome {
        std::optional<DownloadProgress> progress; // to report: an accepted progress line of a part
        bool stopForSizeLimit = false;            // the parts together just passed the size limit
    };

    // Handles one raw output line (without its line feed). Decoded as UTF-8, invalid sequences replaced.
    LineOutcome handleLine(const QByteArray& rawLine);

    bool isForbidden() const { return m_forbidden; }
    bool exceededSizeLimit() const { return m_sizeLimitExceeded; }
    // yt-dlp gave up on a fragment it could not fetch ("fragment 2 not found, unable to continue").
    bool abortedOnFragment() const { return m_abortedOnFragment; }
    // Why the fragment that stopped the run could not be fetched, from what yt-dlp printed for that
    // fragment before it gave up.
    enum class FragmentFailure {
        none,      // no fragment stopped the run
        silent,    // no fetch error was printed for it: what yt-dlp does for a fragment over "--max-filesize"
        forbidden, // refused with HTTP 403
        other,     // another HTTP error, a dropped connection, anything else
    };
    FragmentFailure fragmentFailure() const { return m_fragmentFailure; }
    const std::optional<QString>& resultPath() const { return m_resultPath; }
    // The files the steps after the download started from (stepTemplate), in order.
    const QStringList& stepFiles() const { return m_stepFiles; }
    // Files of the job's parts that finished downloading during this run, or that an earlier run had
    // downloaded (from "finished" progress lines), in order.
    const QStringList& finishedFiles() const { return m_finishedFiles; }
    // Every file that finished downloading during this run, the job's parts and its captions alike.
    const QStringList& downloadedFiles() const { return m_downloadedFiles; }
    QStringList keptLines() const { return QStringList(m_kept.begin(), m_kept.end()); }
    // The kept lines that mention "error", joined with line feeds; else the last kept line; else
    // "The download failed.".
    QString failureMessage() const;

    static constexpr int maximumKeptLines = 30;

private:
    void noteFinished(const DownloadProgress& progress);

    const DownloadJob& m_job;
    QList<std::pair<QString, qint64>> m_partBytes; // latest count per part key (a few parts at most)
    std::deque<QString> m_kept;
    QStringList m_finishedFiles;
    QStringList m_downloadedFiles;
    std::optional<QString> m_resultPath;
    QStringList m_stepFiles;
    bool m_forbidden = false;
    bool m_sizeLimitExceeded = false;
    bool m_abortedOnFragment = false;
    // The latest fetch error since the last progress line, and the fragment it named.
    FragmentFailure m_lastFailure = FragmentFailure::none;
    QString m_lastFailureFragment;
    FragmentFailure m_fragmentFailure = FragmentFailure::none;
};

} // namespace YTDLPService
