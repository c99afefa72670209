#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// One parsed yt-dlp progress line ("PROGRESS|…"): the transfer state of one part of a download.
struct DownloadProgress {
    qint64 downloaded = 0;                // bytes of this part so far, never negative
    std::optional<qint64> total;          // the part's exact size
    std::optional<qint64> estimatedTotal; // yt-dlp's estimate of the part's size
    std::optional<double> speed;          // bytes per second
    bool finished = false;                // the part is complete
    std::optional<QString> filename;      // the file yt-dlp writes for this part
    std::optional<QString> formatID;      // yt-dlp's format id of this part

    bool operator==(const DownloadProgress&) const = default;
};
