#pragma once

#include "engine/common/DisplaySize.h"

#include <QtGlobal>

#include <optional>

// The progress of one part of a download (video, audio or the single file) as the queue rows draw it.
struct DownloadStage {
    qint64 downloaded = 0;
    std::optional<qint64> total;
    std::optional<qint64> estimatedTotal;
    bool started = false; // the part has received a progress line
    bool finished = false;

    // 1 once finished; otherwise downloaded / total (else / estimatedTotal), at most 0.999. Absent when
    // there is no size or the size is 0 or less.
    std::optional<double> fraction() const;
    // total (exact), else estimatedTotal (estimated), else absent.
    std::optional<DisplaySize> displayedTotal() const;
    // total − downloaded, at least 0; absent without total.
    std::optional<qint64> remainingBytes() const;
    // total, else estimatedTotal, minus downloaded, at least 0; estimated without total.
    std::optional<DisplaySize> displayedRemaining() const;

    bool operator==(const DownloadStage&) const = default;
};
