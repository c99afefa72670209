#include "tools/ToolInputListModel.h"

#include "tools/VideoToolsModel.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// Indices of one longest strictly increasing subsequence of values.
std::vector<int> longestIncreasing(const std::vector<int>& values)
{
    std::vector<int> tails; // index into values of the smallest tail of each length
    std::vector<int> previous(values.size(), -1);
    for (int i = 0; i < int(values.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), values[i],
                                         [&](int index, int value) { return values[index] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<int> result;
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i])
        result.push_back(i);
    std::reverse(result.begin(), result.end());
    return result;
}

} // namespace

ToolInputListModel::ToolInputListModel(VideoToolsModel& model, QObject* parent)
    : QAbstractListModel(parent), m_model(&model), m_paths(model.inputs())
{
    connect(&model, &VideoToolsModel::inputsChanged, this, [this] {
        if (m_model)
            follow(m_model->inputs());
    });
}

int ToolInputListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant ToolInputListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    if (role == Qt::DisplayRole)
        return QFileInfo(m_paths[index.row()]).fileName();
    if (role == PathRole)
        return m_paths[index.row()];
    return {};
}

QHash<int, QByteArray> ToolInputListModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}, {PathRole, "path"}};
}

void ToolInputListModel::follow(const QStringList& inputs)
{
    // The k-th copy of a path in the old list is the k-th copy in the new one; copies beyond the new
    // count go, from the end so the rows before keep their numbers.
    QHash<QString, int> wanted;
    for (const QString& path : inputs)
        ++wanted[path];
    QHash<QString, int> seen;
    std::vector<bool> keep(m_paths.size());
    for (int i = 0; i < m_paths.size(); ++i)
        keep[i] = ++seen[m_paths[i]] <= wanted.value(m_paths[i]);
    for (int i = int(m_paths.size()) - 1; i >= 0; --i) {
        if (keep[i])
            continue;
        beginRemoveRows({}, i, i);
        m_paths.removeAt(i);
        endRemoveRows();
    }

    // Each kept row has an identity: its place among the kept rows. Where it belongs in the new list
    // tells which rows stay put (the longest run already in order) and which move.
    const int kept = int(m_paths.size());
    std::vector<int> identity(kept); // live row → identity
    for (int i = 0; i < kept; ++i)
        identity[i] = i;
    QHash<QString, QList<int>> byPath; // path → identities of its copies, in order
    for (int i = 0; i < kept; ++i)
        byPath[m_paths[i]] << i;
    std::vector<int> target(inputs.size(), -1); // new position → identity, or -1 for a new file
    QHash<QString, int> used;
    std::vector<int> order; // identities of the kept rows in new order
    for (int i = 0; i < inputs.size(); ++i) {
        const QList<int> copies = byPath.value(inputs[i]);
        const int n = used[inputs[i]]++;
        if (n < copies.size()) {
            target[i] = copies[n];
            order.push_back(copies[n]);
        }
    }
    std::vector<bool> stays(kept, false);
    for (int index : longestIncreasing(order))
        stays[order[index]] = true;

    // Walk the new list: each row that moves, and each new file, goes right after the row that comes
    // before it in the new list; the rows that stay keep their order, so the result is the new list.
    int nextIdentity = kept;
    for (int i = 0; i < inputs.size(); ++i) {
        int predecessor = -1; // live row of new[i − 1]
        if (i > 0)
            predecessor = int(std::find(identity.begin(), identity.end(), target[i - 1]) - identity.begin());
        if (target[i] < 0) {
            target[i] = nextIdentity++;
            const int row = predecessor + 1;
            beginInsertRows({}, row, row);
            m_paths.insert(row, inputs[i]);
            identity.insert(identity.begin() + row, target[i]);
            endInsertRows();
            continue;
        }
        if (stays[target[i]])
            continue;
        const int from = int(std::find(identity.begin(), identity.end(), target[i]) - identity.begin());
        if (from == predecessor + 1)
            continue;
        const int to = from < predecessor ? predecessor : predecessor + 1;
        beginMoveRows({}, from, from, {}, predecessor + 1);
        m_paths.move(from, to);
        const int moved = identity[from];
        identity.erase(identity.begin() + from);
        identity.insert(identity.begin() + to, moved);
        endMoveRows();
    }
}
