/*
 * Stores the download jobs in one flat list and serves their values to Qt views by row and role.
 * data() checks the index and leaves the value to roleValue(), which replace() also uses to
 * compare the old and the new job role by role. Writers go through append() and replace(), which
 * send Qt the matching row signals.
 */
#include "model/DownloadJobListModel.h"

namespace {

// The roles compared between two versions of a job (JobRole names every change anyway).
constexpr int firstRole = DownloadJobListModel::StatusRole;
// replace() compares the roles numbered from firstRole to lastRole, so a new role placed after
// this one goes unreported until this bound moves.
constexpr int lastRole = DownloadJobListModel::TransferredBytesRole;

} // namespace

DownloadJobListModel::DownloadJobListModel(QObject* parent) : QAbstractListModel(parent) {}

int DownloadJobListModel::rowCount(const QModelIndex& parent) const
{
    // Jobs have no child rows, so a valid parent has none to count.
    return parent.isValid() ? 0 : static_cast<int>(m_jobs.size());
}

QVariant DownloadJobListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_jobs.size())
        return {};
    return roleValue(m_jobs.at(index.row()), role);
}

QVariant DownloadJobListModel::roleValue(const DownloadJob& job, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        return job.title;
    case JobRole:
        return QVariant::fromValue(job);
    case StatusRole:
        return QVariant::fromValue(job.status);
    case TransferredBytesRole:
        return job.transferredBytes();
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadJobListModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {JobRole, "job"},
        {StatusRole, "status"},
        {TransferredBytesRole, "transferredBytes"},
    };
}

int DownloadJobListModel::rowOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_jobs.size(); ++i) {
        if (m_jobs.at(i).id == id)
            return static_cast<int>(i);
    }
    return -1;
}

void DownloadJobListModel::append(const DownloadJob& job)
{
    const int row = static_cast<int>(m_jobs.size());
    beginInsertRows(QModelIndex(), row, row);
    m_jobs.append(job);
    endInsertRows();
}

bool DownloadJobListModel::replace(int row, const DownloadJob& job)
{
    if (row < 0 || row >= m_jobs.size() || m_jobs.at(row) == job)
        return false;
    // The changed roles are gathered while the row still holds the old job; if only the
    // transferred bytes grew, the list ends up as TransferredBytesRole, JobRole.
    QList<int> roles;
    for (int role = firstRole; role <= lastRole; ++role) {
        if (roleValue(m_jobs.at(row), role) != roleValue(job, role))
            roles << role;
    }
    if (m_jobs.at(row).title != job.title)
        roles << Qt::DisplayRole;
    // Every change shows in the whole job too.
    roles << JobRole;
    m_jobs[row] = job;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
    return true;
}
