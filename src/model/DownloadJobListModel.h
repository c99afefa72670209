#pragma once

#include "engine/ytdlp/DownloadJob.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>

// The download queue as a list model: one row per job, in queue order (the order jobs run in). The
// download queue model (DownloadQueueModel) owns it and is the only writer; views read it
// (DownloadQueueModel::listModel()) and follow it row by row:
//   - a job that changes in place emits dataChanged for its row only, with the roles below whose values
//     changed (a progress tick: the transferred bytes; a finish: the status, …) and JobRole, and nothing
//     at all when the new value equals the old one;
//   - a new job is announced with beginInsertRows/endInsertRows (always at the end); jobs are never
//     removed or moved.
// Lives on the main thread like its owner.
//
// A row's view reads the job itself (JobRole, or at(row)) and turns it into what it shows
// (QueueRowData); the other roles are there for what a view decides from the list, such as regrouping
// the rows when a status changes.
class DownloadJobListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        // The whole job (DownloadJob); every change of a row names it.
        JobRole = Qt::UserRole + 1,
        StatusRole,           // DownloadStatus
        TransferredBytesRole, // qint64: bytes of every part so far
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

private:
    QList<DownloadJob> m_jobs;
};

Q_DECLARE_METATYPE(DownloadJob)
