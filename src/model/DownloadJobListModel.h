#pragma once

#include "engine/DownloadJob.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

// The download queue as a list model: one row per job, in queue order (the order jobs run in). The
// application model's queue part (DownloadQueuePart) owns it and is the only writer; views read it
// (AppModel::jobListModel()) through the roles below and follow it row by row:
//   - a job that changes in place emits dataChanged for its row only, with the roles whose values
//     changed (a progress tick: the byte, stage and speed roles; a finish: status, file, size, …), and
//     nothing at all when the new value equals the old one;
//   - a new job is announced with beginInsertRows/endInsertRows (always at the end today);
//   - removals and moves use beginRemoveRows/beginMoveRows, so a view keeps the widgets of the other rows.
// Lives on the main thread like its owner.
//
// Every role returns an invalid QVariant for an absent optional value. Enumerations and records are
// carried as themselves (QVariant::fromValue), read them back with value<T>().
class DownloadJobListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The whole job (DownloadJob), for views that read several fields at once.
        JobRole = Qt::UserRole + 1,
        IdRole,                 // QUuid
        TitleRole,              // QString (also Qt::DisplayRole)
        UrlRole,                // QUrl: the link
        StatusRole,             // DownloadStatus
        SelectionLabelRole,     // QString: the quality text ("1080p · MP4 · 60 fps", "Audio only · MP3")
        AudioOnlyRole,          // bool
        ExpectedPartsRole,      // int: 1 or 2 separately downloaded parts
        IsDownloadingAudioRole, // bool: a two-part job is on its audio part
        VideoStageRole,         // DownloadStage of the video part (two-part jobs)
        AudioStageRole,         // DownloadStage of the audio part (two-part jobs)
        SingleStageRole,        // DownloadStage of the only part (one-part jobs)
        TransferredBytesRole,   // qint64: bytes of every part so far
        DisplayedTotalRole,     // DisplaySize: the total to show, exact or estimated; absent when unknown
        DisplayedRemainingRole, // DisplaySize: what is left to fetch; absent when unknown
        RemainingIsOverallRole, // bool: the remaining size covers every part, not just the current one
        SpeedRole,              // double: bytes per second of the last progress line; absent before one
        RetryCountRole,         // int: the repeat after an HTTP 403 refusal (0 on the first attempt)
        ErrorMessageRole,       // QString: the failure text of a failed or cancelled job; absent otherwise
        NeedsSessionRole,       // bool: the failure asks for the YouTube sign-in settings
        FileRole,               // QString: absolute path of the finished file; absent before it exists
        CompletedBytesRole,     // qint64: size of the finished file
        CompletedAtRole,        // QDateTime: when the download finished
        RequiresConversionRole, // bool: the finished file is not natively playable
        ThumbnailURLRole,       // QUrl: the video's picture (http/https only are loaded by views)
        RecipeNameRole,         // QString: the recipe the job was queued with
        DestinationRole,        // QString: absolute path of the folder the file is saved in
    };
    Q_ENUM(Role)

    explicit DownloadJobListModel(QObject* parent = nullptr);

    // ---- Reading ----
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The value of one role for a job (what data() returns for its row).
    static QVariant roleValue(const DownloadJob& job, int role);

    const QList<DownloadJob>& jobs() const { return m_jobs; }
    const DownloadJob& at(int row) const { return m_jobs.at(row); }
    // The row of a job; -1 for an unknown id.
    int rowOf(const QUuid& id) const;

    // ---- Writing (the owning model only) ----
    void append(const DownloadJob& job);
    // Replaces the job in a row; emits dataChanged for that row with the changed roles, and returns
    // whether anything changed.
    bool replace(int row, const DownloadJob& job);
    void remove(int row);
    // Moves the job at `from` so that it ends up at row `to`.
    void move(int from, int to);

private:
    QList<DownloadJob> m_jobs;
};

Q_DECLARE_METATYPE(DownloadJob)
