#pragma once

#include "engine/ytdlp/DownloadJob.h"
#include "engine/ytdlp/VideoFormat.h"

#include <QString>

#include <optional>

class ClipboardNotchController;
class AppModel;

// What the quick-download card shows, decided from the controller's fields and the queued job: the main
// button (symbol, title, enabled, action), the status line, the title and the subtitle. Pure: the card
// computes it afresh at every refresh and keeps no state of its own.
struct CardState {
    // What the card reads.
    struct Inputs {
        std::optional<QString> error;
        bool needsSession = false;
        bool hasVideo = false;
        std::optional<QString> videoTitle;
        bool isLoading = false;
        bool audioOnly = false;
        std::optional<VideoFormat> selectedFormat;
        std::optional<QString> selectionProblem;
        bool canDownload = false;
        bool isQueued = false; // a job id was queued from the card
        bool isChoosingFolder = false;
        std::optional<DownloadJob> job; // that job as the model has it; absent when unknown

        // The current inputs of a controller, with its job looked up in the model (when it still exists).
        static Inputs of(const ClipboardNotchController& controller);
    };

    enum class Action { none, reveal, openApp, loadVideo, download };
    enum class StatusIcon { none, warning, spinner, completed };

    QString selectionTitle;
    QString primarySymbol;
    QString primaryTitle;
    bool primaryDisabled = false;
    Action primaryAction = Action::none;
    // "Download " and the selection title while no job is queued, else the main button's title.
    QString primaryAccessibleName;

    StatusIcon statusIcon = StatusIcon::none;
    QString statusText;
    // The help text of the status line (the warning's full text); empty for none.
    QString statusHelp;

    QString title;
    QString subtitle;

    static CardState make(const Inputs& inputs);
};
