#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One output of a compress run, remembered so the user can find, open and compare it after a restart.
struct RecentCompressionOutput {
    QUuid id;                            // fresh per entry
    QString path;                        // the output file
    QDateTime createdAt;                 // the end of the run (UTC)
    qint64 bytes = 0;                    // size when the run finished; 0 when it could not be read
    std::optional<qint64> originalBytes; // size of the source from its probe; absent without a probe
    QString quality;                     // "Target size", or the quality level's raw value

    // Whether a file is at path now (read from the disk on every call).
    bool exists() const;

    bool operator==(const RecentCompressionOutput&) const = default;
};

// The stored list: the settings key "vantle.recentCompressionOutputs.v1" holds a UTF-8 JSON array, newest
// first, each object {"id": upper-case UUID, "path", "createdAt": seconds since 2001-01-01 UTC, "bytes",
// "originalBytes" (left out when absent), "quality"}.
namespace recentcompressionoutputs {

inline constexpr int kLimit = 30;
QString settingsKey();

QByteArray encode(const QList<RecentCompressionOutput>& outputs);
// Absent when data is not such an array (a member missing or of the wrong type); unknown members and a
// null or missing "originalBytes" are accepted.
std::optional<QList<RecentCompressionOutput>> decode(const QByteArray& data);

// The list in the shared settings store: empty when absent or unreadable; at most kLimit entries.
QList<RecentCompressionOutput> load();
void store(const QList<RecentCompressionOutput>& outputs);
void clear();

} // namespace recentcompressionoutputs
