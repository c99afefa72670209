/*
 * Builds a text key from a job's id and status and compares two key lists, so a status change
 * shows up as one key removed and one added.
 */
#include "views/downloads/QueueRowKeys.h"

#include <QSet>

namespace queuerow {

QString animationKey(const QUuid& id, DownloadStatus status)
{
    return id.toString(QUuid::WithoutBraces) + QLatin1Char('-') + rawValue(status);
}

KeyChange diff(const QStringList& before, const QStringList& after)
{
    KeyChange change;
    // A mere reorder sets this too, with both lists left empty.
    change.changed = before != after;
    const QSet<QString> old(before.begin(), before.end());
    const QSet<QString> now(after.begin(), after.end());
    for (const QString& key : after) {
        if (!old.contains(key))
            change.added.append(key);
    }
    for (const QString& key : before) {
        if (!now.contains(key))
            change.removed.append(key);
    }
    return change;
}

} // namespace queuerow
