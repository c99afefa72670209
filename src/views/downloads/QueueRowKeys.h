#pragma once

#include "engine/ytdlp/DownloadStatus.h"

#include <QString>
#include <QStringList>
#include <QUuid>

namespace queuerow {

// The key the queue animates on: one "id-status" text per job, in list order.
QString animationKey(const QUuid& id, DownloadStatus status);
// How two key lists differ: the ids that came and went, and whether anything changed at all.
struct KeyChange {
    QStringList added;
    QStringList removed;
    bool changed = false;
};
KeyChange diff(const QStringList& before, const QStringList& after);

} // namespace queuerow
