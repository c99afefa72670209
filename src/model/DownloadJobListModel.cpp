#include "model/DownloadJobListModel.h"

namespace {

template <typename T> QVariant optionalValue(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Every role a row has, for comparing two versions of a job.
constexpr int firstRole = DownloadJobListModel::IdRole;
constexpr int lastRole = DownloadJobListModel::DestinationRole;

} // namespace

DownloadJobListModel::DownloadJobListModel(QObject* parent) : QAbstractListModel(parent) {}

int DownloadJobListModel::rowCount(const QModelIndex& parent) const
{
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
    case TitleRole:
        return job.title;
    case JobRole:
        return QVariant::fromValue(job);
    case IdRole:
        return job.id;
    case UrlRole:
        return job.url;
    case StatusRole:
        return QVariant::fromValue(job.status);
    case SelectionLabelRole:
        return job.selectionLabel;
    case AudioOnlyRole:
        return job.audioOnly;
    case ExpectedPartsRole:
        return job.expectedParts;
    case IsDownloadingAudioRole:
        return job.isDownloadingAudio();
    case VideoStageRole:
        return QVariant::fromValue(job.videoStage());
    case AudioStageRole:
        return QVariant::fromValue(job.audioStage());
    case SingleStageRole:
        return QVariant::fromValue(job.singleStage());
    case TransferredBytesRole:
        return job.transferredBytes();
    case DisplayedTotalRole:
        return optionalValue(job.displayedTotal());
    case DisplayedRemainingRole:
        return optionalValue(job.displayedRemaining());
    case RemainingIsOverallRole:
        return job.remainingIsOverall();
    case SpeedRole:
        return optionalValue(job.speedBytesPerSecond);
    case RetryCountRole:
        return job.retryCount;
    case ErrorMessageRole:
        return optionalValue(job.errorMessage);
    case NeedsSessionRole:
        return job.needsSession;
    case FileRole:
        return optionalValue(job.fileURL);
    case CompletedBytesRole:
        return optionalValue(job.completedBytes);
    case CompletedAtRole:
        return optionalValue(job.completedAt);
    case RequiresConversionRole:
        return job.requiresConversion;
    case ThumbnailURLRole:
        return optionalValue(job.thumbnailURL);
    case RecipeNameRole:
        return optionalValue(job.recipeName);
    case DestinationRole:
        return job.destination;
    default:
        return {};
    }
}

QHash<int, QByteArray> DownloadJobListModel::roleNames() const
{
    return {
        {Qt::DisplayRole, "display"},
        {JobRole, "job"},
        {IdRole, "id"},
        {TitleRole, "title"},
        {UrlRole, "url"},
        {StatusRole, "status"},
        {SelectionLabelRole, "selectionLabel"},
        {AudioOnlyRole, "audioOnly"},
        {ExpectedPartsRole, "expectedParts"},
        {IsDownloadingAudioRole, "isDownloadingAudio"},
        {VideoStageRole, "videoStage"},
        {AudioStageRole, "audioStage"},
        {SingleStageRole, "singleStage"},
        {TransferredBytesRole, "transferredBytes"},
        {DisplayedTotalRole, "displayedTotal"},
        {DisplayedRemainingRole, "displayedRemaining"},
        {RemainingIsOverallRole, "remainingIsOverall"},
        {SpeedRole, "speedBytesPerSecond"},
        {RetryCountRole, "retryCount"},
        {ErrorMessageRole, "errorMessage"},
        {NeedsSessionRole, "needsSession"},
        {FileRole, "file"},
        {CompletedBytesRole, "completedBytes"},
        {CompletedAtRole, "completedAt"},
        {RequiresConversionRole, "requiresConversion"},
        {ThumbnailURLRole, "thumbnailURL"},
        {RecipeNameRole, "recipeName"},
        {DestinationRole, "destination"},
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
    QList<int> roles;
    for (int role = firstRole; role <= lastRole; ++role) {
        if (roleValue(m_jobs.at(row), role) != roleValue(job, role))
            roles << role;
    }
    if (roles.contains(TitleRole))
        roles << Qt::DisplayRole;
    // Every change shows in the whole job too.
    roles << JobRole;
    m_jobs[row] = job;
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, roles);
    return true;
}

void DownloadJobListModel::remove(int row)
{
    if (row < 0 || row >= m_jobs.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_jobs.removeAt(row);
    endRemoveRows();
}

void DownloadJobListModel::move(int from, int to)
{
    if (from < 0 || from >= m_jobs.size() || to < 0 || to >= m_jobs.size() || from == to)
        return;
    // Qt's destination is the row the job is put before, counted before the move.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    m_jobs.move(from, to);
    endMoveRows();
}
