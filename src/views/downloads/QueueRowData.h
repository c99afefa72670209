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

// What a click on the row's action button does.
enum class QueueRowAction { reveal, sessionSettings, cancel, retry };

// The items of the row's context menu.
enum class QueueRowMenuItem { showInFolder, convert, retry, sessionSettings };

struct QueueRowMenuEntry {
    QueueRowMenuItem item;
    QString title;
    bool enabled = true;
    bool operator==(const QueueRowMenuEntry&) const = default;
};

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

// Everything a row decides from its data: texts, the action, the menu and which sections show.
struct QueueRowLook {
    QueueRowAction action = QueueRowAction::cancel;
    QString actionTitle;  // "Show", "Sign in", "Cancel", "Retry"
    QString actionSymbol; // "folder", "person.crop.circle", "xmark", "arrow.clockwise"
    bool actionEnabled = true;
    QString actionTooltip; // "Show in Folder" for a completed job, else the title
    std::optional<QString> statusWord;
    QString statusLine; // the selection label and the status word joined by " · "
    std::optional<QString> sizeText;
    bool showsCompletionMark = false;
    bool showsTransfer = false;
    QList<QueueRowStage> stages;
    std::optional<QString> footer; // the rate and/or the finishing sentence
    std::optional<QString> errorText;
    int errorLineLimit = 2; // 0: no limit
    bool showsConvertRow = false;
    bool convertEnabled = true;
    QList<QueueRowMenuEntry> menu;
    QString placeholderSymbol; // "music.note" or "play.rectangle"

    // The look of a row for its data at `now`. `settled`: the transfer section of a completed job has
    // been put away; `conversionBusy`: the converter is converting.
    static QueueRowLook of(const QueueRowData& data, bool conversionBusy, bool settled, const QDateTime& now);
};

namespace queuerow {

// preparing, retrying, downloading, finishing.
bool isActive(DownloadStatus status);
// The key the queue animates on: one "id-status" text per job, in list order.
QString animationKey(const QUuid& id, DownloadStatus status);
// How two key lists differ: the ids that came and went, and whether anything changed at all.
struct KeyChange {
    QStringList added;
    QStringList removed;
    bool changed = false;
};
KeyChange diff(const QStringList& before, const QStringList& after);

// The texts of the convert offer.
inline QString convertSentence()
{
    return QStringLiteral("Convert for playback in any player.");
}
inline QString convertTooltip()
{
    return QStringLiteral("Create a copy that plays in any player; the download is already saved");
}

} // namespace queuerow
