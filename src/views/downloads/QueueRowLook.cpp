/*
 * Turns a row's data into everything the row shows, in one pass with no state kept between calls.
 * The status is sorted into completed, running or neither first, and the action, texts, transfer
 * section and menu all follow from that. The time comes in as an argument, so equal arguments give
 * an equal look. A part's byte counts go through a helper that replaces missing totals with zero.
 */
#include "views/downloads/QueueRowLook.h"

#include "engine/common/ByteText.h"

namespace {

// Preparing, retrying, downloading or finishing: the states that show the transfer section.
bool isRunning(DownloadStatus status)
{
    // Queued, completed, failed and cancelled fall to the default, so a status added later counts
    // as not running until it is listed here.
    switch (status) {
    case DownloadStatus::preparing:
    case DownloadStatus::retrying:
    case DownloadStatus::downloading:
    case DownloadStatus::finishing:
        return true;
    default:
        return false;
    }
}

QueueRowStage stage(const QString& title, const DownloadStage& s)
{
    QueueRowStage row;
    row.title = title;
    row.downloadedBytes = double(s.downloaded);
    const std::optional<DisplaySize> total = s.displayedTotal();
    // The optional total is flattened: without one the row gets 0 and is not marked as estimated,
    // so 0 has to be read as "unknown", not as an empty file.
    row.totalBytes = total ? double(total->bytes) : 0.0;
    row.totalIsEstimated = total && total->isEstimated;
    row.started = s.started;
    row.finished = s.finished;
    return row;
}

} // namespace

QueueRowLook QueueRowLook::of(const QueueRowData& data, bool conversionBusy, bool settled, const QDateTime& now)
{
    QueueRowLook look;
    const DownloadStatus status = data.status;
    const bool completed = status == DownloadStatus::completed;
    const bool active = isRunning(status);

    // The one action: first match wins.
    if (completed)
        look.action = QueueRowAction::reveal;
    else if (data.needsSession)
        look.action = QueueRowAction::sessionSettings;
    else if (active || status == DownloadStatus::queued)
        look.action = QueueRowAction::cancel;
    else
        look.action = QueueRowAction::retry;
    // The button's texts depend on the chosen action alone, so a failed job that needs a session
    // reads "Sign in", not "Retry".
    switch (look.action) {
    case QueueRowAction::reveal:
        look.actionTitle = QStringLiteral("Show");
        look.actionSymbol = QStringLiteral("folder");
        break;
    case QueueRowAction::sessionSettings:
        look.actionTitle = QStringLiteral("Sign in");
        look.actionSymbol = QStringLiteral("person.crop.circle");
        break;
    case QueueRowAction::cancel:
        look.actionTitle = QStringLiteral("Cancel");
        look.actionSymbol = QStringLiteral("xmark");
        break;
    case QueueRowAction::retry:
        look.actionTitle = QStringLiteral("Retry");
        look.actionSymbol = QStringLiteral("arrow.clockwise");
        break;
    }
    // Only a completed job without a saved path is disabled, as there is nothing to reveal; the
    // other actions need no file.
    look.actionEnabled = !(completed && !data.filePath);
    look.actionTooltip = completed ? QStringLiteral("Show in Folder") : look.actionTitle;

    // Status word and line.
    switch (status) {
    case DownloadStatus::completed:
        look.statusWord = QStringLiteral("Saved");
        break;
    case DownloadStatus::queued:
        look.statusWord = QStringLiteral("Queued");
        break;
    case DownloadStatus::retrying:
        look.statusWord = QStringLiteral("Refreshing link");
        break;
    case DownloadStatus::finishing:
        look.statusWord = QStringLiteral("Finishing");
        break;
    case DownloadStatus::cancelled:
        look.statusWord = QStringLiteral("Cancelled");
        break;
    case DownloadStatus::failed:
        look.statusWord = QStringLiteral("Needs attention");
        break;
    case DownloadStatus::preparing:
    case DownloadStatus::downloading:
        // These two states show the recipe's name instead of a state word. Without a name the word
        // stays unset and the status line is the selection label alone.
        if (data.recipeName && !data.recipeName->isEmpty())
            look.statusWord = *data.recipeName;
        break;
    }
    look.statusLine =
        look.statusWord ? data.selectionLabel + QStringLiteral(" · ") + *look.statusWord : data.selectionLabel;

    // Size beside the title.
    if (completed && data.completedBytes)
        look.sizeText = ByteText::size(*data.completedBytes);
    else if (data.displayedTotal && data.displayedTotal->bytes >= 1)
        look.sizeText = data.displayedTotal->previewLabel();

    look.showsCompletionMark = completed;
    look.placeholderSymbol = data.audioOnly ? QStringLiteral("music.note") : QStringLiteral("play.rectangle");

    // Transfer section: while active, and for a moment after completing.
    if (active) {
        look.showsTransfer = true;
    } else if (completed && data.transferredBytes > 0 && !settled && data.completedAt) {
        // The section lingers for less than a second: 400 ms after completion it still shows, at
        // 1000 ms it is gone. Nothing here runs a timer, so the look must be computed again for it
        // to disappear.
        look.showsTransfer = data.completedAt->msecsTo(now) < 1000;
    }
    if (look.showsTransfer) {
        // One expected part or fewer uses the single stage; from two on, video and audio get a bar
        // each, in that order.
        if (data.expectedParts < 2) {
            look.stages.append(stage(QStringLiteral("Download"), data.singleStage));
        } else {
            look.stages.append(stage(QStringLiteral("Video"), data.videoStage));
            look.stages.append(stage(QStringLiteral("Audio"), data.audioStage));
        }
        // The rate needs the downloading state and the sentence the finishing state, so a look
        // carries at most one of them. In other states the footer stays unset.
        QStringList parts;
        if (data.speedBytesPerSecond && status == DownloadStatus::downloading)
            parts.append(ByteText::rate(*data.speedBytesPerSecond));
        if (status == DownloadStatus::finishing)
            parts.append(data.audioOnly ? QStringLiteral("Preparing audio file…")
                                        : QStringLiteral("Finishing the saved file…"));
        if (!parts.isEmpty())
            look.footer = parts.join(QStringLiteral(" · "));
    }

    look.errorText = data.errorMessage;
    look.errorLineLimit = data.needsSession ? 0 : 2;
    look.showsConvertRow = completed && data.requiresConversion;
    look.convertEnabled = !conversionBusy;

    // Context menu.
    if (completed && data.filePath) {
        look.menu.append({QueueRowMenuItem::showInFolder, QStringLiteral("Show in Folder"), true});
        if (data.requiresConversion)
            look.menu.append({QueueRowMenuItem::convert, QStringLiteral("Convert for any player…"), !conversionBusy});
    }
    // Independent of the button: a failed job that needs a session offers "Sign in" there and both
    // "Retry" and the sign-in settings here.
    if (status == DownloadStatus::failed || status == DownloadStatus::cancelled)
        look.menu.append({QueueRowMenuItem::retry, QStringLiteral("Retry"), true});
    if (data.needsSession)
        look.menu.append({QueueRowMenuItem::sessionSettings, QStringLiteral("YouTube sign-in settings…"), true});
    return look;
}
