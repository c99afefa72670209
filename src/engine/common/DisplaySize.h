#pragma once

#include <QString>
#include <QtGlobal>

// A byte count that may be an estimate.
struct DisplaySize {
    qint64 bytes = 0;
    bool isEstimated = false;

    // "≈ 12.3 MB" when estimated.
    QString label() const;
    // "Estimated 12.3 MB" when estimated.
    QString previewLabel() const;

    bool operator==(const DisplaySize&) const = default;
};
