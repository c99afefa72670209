#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

class VideoToolsModel;

// The input files of one tool page as a list model, one row per file in the page's order. It follows
// the page's inputs row by row: files that went are removed, new ones inserted, and a reorder is a move
// of the fewest rows, so a view keeps the widget of every row that stays.
class ToolInputListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1 };

    explicit ToolInputListModel(VideoToolsModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    // DisplayRole: the file name; PathRole: the whole path.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QStringList paths() const { return m_paths; }

private:
    void follow(const QStringList& inputs);

    QPointer<VideoToolsModel> m_model;
    QStringList m_paths;
};
