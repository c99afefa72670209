/*
 * Copies one download job into the plain set of values a queue row keeps and compares, so the row
 * draws from a snapshot and needs no access to the job.
 */
#include "views/downloads/QueueRowData.h"

#include "engine/ytdlp/DownloadJob.h"

QueueRowData QueueRowData::fromJob(const DownloadJob& job)
{
    QueueRowData data;
    data.id = job.id;
    data.title = job.title;
    data.selectionLabel = job.selectionLabel;
    data.audioOnly = job.audioOnly;
    data.requiresConversion = job.requiresConversion;
    data.expectedParts = job.expectedParts;
    data.recipeName = job.recipeName;
    data.thumbnailURL = job.thumbnailURL;
    data.completedAt = job.completedAt;
    data.status = job.status;
    data.speedBytesPerSecond = job.speedBytesPerSecond;
    data.filePath = job.fileURL;
    data.completedBytes = job.completedBytes;
    data.errorMessage = job.errorMessage;
    data.needsSession = job.needsSession;
    // These last five are worked out by the job's own methods at this moment; progress made later
    // shows only after another fromJob().
    data.videoStage = job.videoStage();
    data.audioStage = job.audioStage();
    data.singleStage = job.singleStage();
    data.displayedTotal = job.displayedTotal();
    data.transferredBytes = job.transferredBytes();
    return data;
}
