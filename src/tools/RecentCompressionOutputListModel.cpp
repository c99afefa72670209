/*
 * Shows the recent compression outputs as list rows, each pairing an output with a remembered
 * answer to whether its file exists. When the tools model reports a changed list, sync turns the
 * difference into row removals, moves, insertions and updates, so views can keep their selection
 * and scroll position. When a watched folder changes, a queued recheck refreshes the remembered
 * answers. Both paths end by matching the watched folders to the current rows.
 */
#include "tools/RecentCompressionOutputListModel.h"

#include "tools/VideoToolsModel.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>

RecentCompressionOutputListModel::RecentCompressionOutputListModel(VideoToolsModel* model, QObject* parent)
    : QAbstractListModel(parent), m_model(model), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RecentCompressionOutputListModel::folderChanged);
    if (!m_model)
        return;
    // Rows are filled without insert signals, since no view can be attached during construction.
    for (const RecentCompressionOutput& output : m_model->recentOutputs())
        m_rows.append({output, output.exists()});
    connect(m_model, &VideoToolsModel::recentOutputsChanged, this, &RecentCompressionOutputListModel::sync);
    watchFolders();
}

int RecentCompressionOutputListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RecentCompressionOutputListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(row.output.path).fileName();
    case IdRole:
        return row.output.id;
    case PathRole:
        return row.output.path;
    case ExistsRole:
        // The remembered answer, so repainting a view does not touch the disk; recheckFiles and
        // sync keep it current.
        return row.exists;
    case BytesRole:
        return row.output.bytes;
    case OriginalBytesRole:
        return row.output.originalBytes ? QVariant(*row.output.originalBytes) : QVariant();
    case QualityRole:
        return row.output.quality;
    case CreatedAtRole:
        return row.output.createdAt;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentCompressionOutputListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(PathRole, "path");
    names.insert(ExistsRole, "exists");
    names.insert(BytesRole, "bytes");
    names.insert(OriginalBytesRole, "originalBytes");
    names.insert(QualityRole, "quality");
    names.insert(CreatedAtRole, "createdAt");
    return names;
}

int RecentCompressionOutputListModel::rowAtOrAfter(const QUuid& id, int first) const
{
    // Searching from first leaves out the rows sync has already placed, so these are not moved a
    // second time.
    for (int row = first; row < m_rows.size(); ++row) {
        if (m_rows.at(row).output.id == id)
            return row;
    }
    return -1;
}

void RecentCompressionOutputListModel::recheckFiles()
{
    for (int row = 0; row < m_rows.size(); ++row) {
        const bool exists = m_rows.at(row).output.exists();
        if (exists == m_rows.at(row).exists)
            continue;
        m_rows[row].exists = exists;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed, {ExistsRole});
    }
    // A folder that was removed is no longer watched; one that came back is watched again.
    watchFolders();
}

void RecentCompressionOutputListModel::folderChanged()
{
    // One look at the disk for a burst of changes.
    if (m_recheckQueued)
        return;
    // Later signals return early until the queued call runs. The flag is cleared before the
    // recheck, so a change reported after that queues a new one. With this as context, the call is
    // dropped if the model is destroyed first.
    m_recheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recheckQueued = false;
            recheckFiles();
        },
        Qt::QueuedConnection);
}

void RecentCompressionOutputListModel::watchFolders()
{
    QSet<QString> wanted;
    for (const Row& row : std::as_const(m_rows)) {
        if (row.output.path.isEmpty())
            continue;
        // The folder is watched rather than the file, so a deleted file that comes back is noticed
        // too.
        const QFileInfo folder(QFileInfo(row.output.path).absolutePath());
        if (folder.isDir())
            wanted.insert(folder.absoluteFilePath());
    }
    QStringList gone;
    for (const QString& watched : m_watcher->directories()) {
        // remove does two jobs: it fails for a folder no row needs, and strikes out those already
        // watched, leaving only new ones to add. Watching A and B while the rows need B and C
        // drops A, keeps B and adds C.
        if (!wanted.remove(watched))
            gone << watched;
    }
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (!wanted.isEmpty())
        m_watcher->addPaths(QStringList(wanted.begin(), wanted.end()));
}

void RecentCompressionOutputListModel::sync()
{
    if (!m_model)
        return;
    const QList<RecentCompressionOutput> next = m_model->recentOutputs();
    QSet<QUuid> nextIds;
    for (const RecentCompressionOutput& output : next)
        nextIds.insert(output.id);

    // Entries that are gone, removed in runs from the end.
    for (int last = static_cast<int>(m_rows.size()) - 1; last >= 0;) {
        // Going from the end keeps the lower row numbers valid after a removal. With rows A B C D
        // and a new list A D, D stays, B and C go as one run 1 to 2, and the walk resumes at A.
        if (nextIds.contains(m_rows.at(last).output.id)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !nextIds.contains(m_rows.at(first - 1).output.id))
            --first;
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Walk the new order: keep, move up, or insert runs of new entries.
    for (int row = 0; row < next.size(); ++row) {
        const RecentCompressionOutput& wanted = next.at(row);
        if (row < m_rows.size() && m_rows.at(row).output.id == wanted.id) {
            if (!(m_rows.at(row).output == wanted)) {
                // The path may have changed along with the other fields, so the disk is asked
                // again.
                m_rows[row] = {wanted, wanted.exists()};
                const QModelIndex changed = index(row);
                Q_EMIT dataChanged(changed, changed);
            }
            continue;
        }
        // This row's own identifier was just found to differ, so a match lies strictly below it.
        // That makes the move a real upward one, as beginMoveRows requires; it refuses a move onto
        // the same place.
        const int existing = rowAtOrAfter(wanted.id, row);
        if (existing >= 0) {
            // Listed further down: move it here (every row above is already in place).
            beginMoveRows({}, existing, existing, {}, row);
            m_rows.move(existing, row);
            endMoveRows();
            if (!(m_rows.at(row).output == wanted)) {
                m_rows[row] = {wanted, wanted.exists()};
                const QModelIndex changed = index(row);
                Q_EMIT dataChanged(changed, changed);
            }
            continue;
        }
        // The run grows until an entry is already among the rows. From A D to A B C D, it starts
        // at row 1, takes B and C, and stops at D, giving one insertion of rows 1 to 2.
        int end = row + 1;
        while (end < next.size() && rowAtOrAfter(next.at(end).id, row) < 0)
            ++end;
        beginInsertRows({}, row, end - 1);
        for (int i = row; i < end; ++i)
            m_rows.insert(i, {next.at(i), next.at(i).exists()});
        endInsertRows();
        // The loop's own increment then steps to the first entry after the run.
        row = end - 1;
    }
    // Left over only when the stored list repeated an identifier.
    if (m_rows.size() > next.size()) {
        // The walk has put the wanted entries in the first next.size() rows, so the surplus is the
        // tail: rows X X against a list of one X lose row 1.
        beginRemoveRows({}, static_cast<int>(next.size()), static_cast<int>(m_rows.size()) - 1);
        m_rows.resize(next.size());
        endRemoveRows();
    }
    watchFolders();
}
