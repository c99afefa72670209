#pragma once

#include "engine/common/DisplaySize.h"
#include "engine/ytdlp/DownloadProgress.h"
#include "engine/ytdlp/DownloadStage.h"
#include "engine/ytdlp/DownloadStatus.h"
#include "engine/ytdlp/SubtitleTrack.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <utility>

// The choices and outcome fields of a download job, in their fixed order. A plain aggregate, so a job is
// built with designated initializers: DownloadJob job({.url = …, .title = …, .formatSelector = …}).
// Local files and folders are absolute paths.
struct DownloadJobFields {
    QUrl url{};                                  // the link
    QString title{};                             // the video's title
    QString selectionLabel{};                    // the quality text shown in the row
    QString formatSelector{};                    // "137", "137+140" or "bestaudio/best"
    bool audioOnly = false;                      // the MP3 extraction
    QString outputExtension{};                   // the container of the result
    bool requiresConversion = false;             // the finished file is not natively playable
    int expectedParts = 1;                       // 1 or 2 separately downloaded parts
    std::optional<qint64> exactFirstPartBytes{}; // sizes known from the analysis
    std::optional<qint64> exactSecondPartBytes{};
    std::optional<qint64> estimatedFirstPartBytes{};
    std::optional<qint64> estimatedSecondPartBytes{};
    std::optional<QString> videoFormatID{};           // format id of the first part
    std::optional<QString> audioFormatID{};           // format id of the second part
    QString destination{};                            // absolute path of the folder the file is saved in
    std::optional<SubtitleTrack> subtitleTrack{};     // caption track fetched with the video
    QString outputTemplate = defaultOutputTemplate(); // yt-dlp's output file name template
    std::optional<qint64> maximumSourceBytes{};       // size limit of the download
    std::optional<QString> recipeName{};
    std::optional<QUrl> thumbnailURL{};
    std::optional<QDateTime> completedAt{};
    DownloadStatus status = DownloadStatus::queued;
    std::optional<double> speedBytesPerSecond{}; // speed of the last progress line
    std::optional<QString> fileURL{};            // absolute path of the finished file
    std::optional<qint64> completedBytes{};      // size of the finished file
    std::optional<QString> errorMessage{};       // the failure text shown in the row
    bool needsSession = false;                   // the failure asks for the YouTube sign-in settings
    int retryCount = 0;                          // attempt number while refreshing after an HTTP 403

    // "%(title).120B [%(id)s] [%(height|audio)s-%(format_id)s].%(ext)s"
    static QString defaultOutputTemplate()
    {
        return QStringLiteral("%(title).120B [%(id)s] [%(height|audio)s-%(format_id)s].%(ext)s");
    }

    bool operator==(const DownloadJobFields&) const = default;
};

// One entry of the download queue: the user's choices, the byte progress of each part and the outcome.
// A value; the queue's copy is changed on the main thread only, the runner works on its own copy.
class DownloadJob : public DownloadJobFields {
public:
    // A new job with a new id and no progress.
    explicit DownloadJob(DownloadJobFields fields = {});

    QUuid id;

    // Back to a fresh queued job: progress and outcome cleared.
    void resetForRetry();
    // Before a repeat after an HTTP 403 refusal: every known part restarts from zero at its next line.
    void markRetrying(int attempt);
    // The part a progress line belongs to: "single" for a one-part job, else the video or audio format
    // id; absent for caption files and for lines that belong to no part of this job.
    std::optional<QString> progressPartKey(const DownloadProgress& progress) const;
    // Folds one progress line into the job.
    void recordDownload(const DownloadProgress& progress);

    bool isDownloadingAudio() const;
    DownloadStage videoStage() const;
    DownloadStage audioStage() const;
    DownloadStage singleStage() const;
    bool remainingIsOverall() const;
    std::optional<DisplaySize> displayedTotal() const;
    std::optional<DisplaySize> displayedRemaining() const;
    qint64 transferredBytes() const;

    // The part that reported last (tests and diagnostics).

    bool operator==(const DownloadJob&) const = default;

private:
    struct TransferPart {
        qint64 downloaded = 0;
        std::optional<qint64> target;          // the exact size the part counts toward
        std::optional<qint64> estimatedTarget; // used when there is no exact size
        bool finished = false;
        bool operator==(const TransferPart&) const = default;
    };

    const TransferPart* findPart(const QString& key) const;
    DownloadStage stage(const std::optional<QString>& key, const std::optional<qint64>& knownBytes,
                        const std::optional<qint64>& estimatedBytes) const;

    // Progress per part key, in the order the parts first reported.
    QList<std::pair<QString, TransferPart>> m_parts;
    QSet<QString> m_partsToRefreshAfterRetry;
    std::optional<QString> m_activeFormatID;
};
