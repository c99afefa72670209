#pragma once

#include "tools/RecentCompressionOutput.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

class QFileSystemWatcher;
class VideoToolsModel;

// The compress page's recent outputs as a list for the views, newest first. It follows the tools model
// row by row: a run's new outputs are inserted at the top, entries that fell off the end or were cleared
// are removed, and a changed entry repaints its own row, so views keep the widgets of the other rows.
//
// Whether an entry's file is still there is read from the disk when the entry arrives, again whenever
// something changes in the folder of a listed file (each such folder is watched while it exists), and on
// recheckFiles() (the views also call it when they are shown or their window becomes active); a change
// repaints that row only.
class RecentCompressionOutputListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // QUuid
        PathRole,                  // QString
        ExistsRole,                // bool, as last read from the disk
        BytesRole,                 // qint64
        OriginalBytesRole,         // qint64, or an invalid QVariant when unknown
        QualityRole,               // QString
        CreatedAtRole,             // QDateTime (UTC)
    };

    // Follows model (which must outlive this list or be its parent).
    explicit RecentCompressionOutputListModel(VideoToolsModel* model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    RecentCompressionOutput output(int row) const { return m_rows.at(row).output; }
    bool exists(int row) const { return m_rows.at(row).exists; }

    // Reads again whether each entry's file is present; rows whose answer changed emit dataChanged.
    void recheckFiles();

private:
    struct Row {
        RecentCompressionOutput output;
        bool exists = false;
    };

    void sync();
    int rowAtOrAfter(const QUuid& id, int first) const;
    void watchFolders();
    void folderChanged();

    QPointer<VideoToolsModel> m_model;
    QList<Row> m_rows;
    QFileSystemWatcher* m_watcher;
    bool m_recheckQueued = false;
};
