#pragma once

#include <QHashFunctions>
#include <QString>

// The state of one queued download. The display text of each state is its raw value.
enum class DownloadStatus {
    queued,
    preparing,
    retrying,
    downloading,
    finishing,
    completed,
    cancelled,
    failed,
};

// "Queued", "Preparing", "Refreshing link", "Downloading", "Finishing", "Completed", "Cancelled", "Failed".
inline QString rawValue(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
        return QStringLiteral("Queued");
    case DownloadStatus::preparing:
        return QStringLiteral("Preparing");
    case DownloadStatus::retrying:
        return QStringLiteral("Refreshing link");
    case DownloadStatus::downloading:
        return QStringLiteral("Downloading");
    case DownloadStatus::finishing:
        return QStringLiteral("Finishing");
    case DownloadStatus::completed:
        return QStringLiteral("Completed");
    case DownloadStatus::cancelled:
        return QStringLiteral("Cancelled");
    case DownloadStatus::failed:
        return QStringLiteral("Failed");
    }
    return QString();
}

// Whether a download in this state is still waiting or running (not completed, cancelled or failed).
inline bool isActive(DownloadStatus status)
{
    switch (status) {
    case DownloadStatus::queued:
    case DownloadStatus::preparing:
    case DownloadStatus::retrying:
    case DownloadStatus::downloading:
    case DownloadStatus::finishing:
        return true;
    case DownloadStatus::completed:
    case DownloadStatus::cancelled:
    case DownloadStatus::failed:
        return false;
    }
    return false;
}

inline size_t qHash(DownloadStatus status, size_t seed = 0)
{
    return qHash(rawValue(status), seed);
}
