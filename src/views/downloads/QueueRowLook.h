#pragma once

#include "views/downloads/QueueRowData.h"
#include "views/downloads/QueueRowMenuEntry.h"
#include "views/downloads/QueueRowStage.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What a click on the row's action button does.
enum class QueueRowAction { reveal, sessionSettings, cancel, retry };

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
