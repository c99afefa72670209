#pragma once

#include "engine/common/DisplaySize.h"
#include "engine/ytdlp/DownloadStage.h"
#include "engine/ytdlp/DownloadStatus.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

class DownloadJob;

// What one queue row shows of its job: a plain record, built from the job (fromJob) or, by a list model,
// from its roles. Rows compare records to skip work when nothing they show changed.
struct QueueRowData {
    QUuid id;
    QString title;
    QString selectionLabel;
    bool audioOnly = false;
    bool requiresConversion = false;
    int expectedParts = 1;
    std::optional<QString> recipeName;
    std::optional<QUrl> thumbnailURL;
    std::optional<QDateTime> completedAt;
    DownloadStatus status = DownloadStatus::queued;
    std::optional<double> speedBytesPerSecond;
    std::optional<QString> filePath; // the saved file
    std::optional<qint64> completedBytes;
    std::optional<QString> errorMessage;
    bool needsSession = false;
    // Byte progress per part and the job's totals.
    DownloadStage videoStage;
    DownloadStage audioStage;
    DownloadStage singleStage;
    std::optional<DisplaySize> displayedTotal;
    qint64 transferredBytes = 0;

    static QueueRowData fromJob(const DownloadJob& job);

    bool operator==(const QueueRowData&) const = default;
};
