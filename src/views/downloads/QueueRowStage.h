#pragma once

#include <QString>

// The byte progress of one part as a row shows it.
struct QueueRowStage {
    QString title; // "Video", "Audio" or "Download"
    double downloadedBytes = 0;
    double totalBytes = 0; // 0 when unknown
    bool totalIsEstimated = false;
    bool started = false;
    bool finished = false;
    bool operator==(const QueueRowStage&) const = default;
};
