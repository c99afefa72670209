#include "quickdownload/CardState.h"

#include "engine/common/ByteText.h"
#include "engine/ytdlp/DownloadFormatPolicy.h"
#include "model/AppModel.h"
#include "quickdownload/ClipboardNotchController.h"

namespace {

bool hasEnded(DownloadStatus status)
{
    return status == DownloadStatus::cancelled || status == DownloadStatus::failed;
}

} // namespace

CardState::Inputs CardState::Inputs::of(const ClipboardNotchController& controller)
{
    Inputs in;
    in.error = controller.error();
    in.needsSession = controller.needsSession();
    in.hasVideo = controller.video().has_value();
    if (controller.video())
        in.videoTitle = controller.video()->title;
    in.isLoading = controller.isLoading();
    in.audioOnly = controller.audioOnly();
    in.selectedFormat = controller.selectedFormat();
    in.selectionProblem = controller.selectionProblem();
    in.canDownload = controller.canDownload();
    in.isQueued = controller.queuedJobID().has_value();
    in.isChoosingFolder = controller.isChoosingFolder();
    if (controller.queuedJobID() && controller.model())
        in.job = controller.model()->queue()->job(*controller.queuedJobID());
    return in;
}

CardState CardState::make(const Inputs& in)
{
    CardState s;
    const bool hasError = in.error.has_value();

    // Selection title.
    if (in.audioOnly)
        s.selectionTitle = QStringLiteral("MP3");
    else if (!in.selectedFormat)
        s.selectionTitle = QStringLiteral("Download");
    else
        s.selectionTitle = QString::number(in.selectedFormat->height) + QStringLiteral("p");

    // Main button.
    if (in.job) {
        const DownloadStatus status = in.job->status;
        if (status == DownloadStatus::completed) {
            s.primarySymbol = QStringLiteral("folder");
            s.primaryTitle = QStringLiteral("Show file");
            s.primaryAction = Action::reveal;
        } else if (isActive(status)) {
            s.primarySymbol = QStringLiteral("checkmark");
            s.primaryTitle =
                status == DownloadStatus::queued ? QStringLiteral("Queued") : QStringLiteral("Downloading");
            s.primaryDisabled = true;
            s.primaryAction = Action::none;
        } else {
            s.primarySymbol = hasError ? QStringLiteral("arrow.clockwise") : QStringLiteral("arrow.down");
            s.primaryTitle = QStringLiteral("Open Vantle");
            s.primaryAction = Action::openApp;
        }
    } else if (hasError) {
        s.primarySymbol = QStringLiteral("arrow.clockwise");
        s.primaryTitle = in.needsSession ? QStringLiteral("Open Vantle") : QStringLiteral("Retry");
        s.primaryAction = in.needsSession ? Action::openApp : Action::loadVideo;
    } else if (in.hasVideo) {
        s.primarySymbol = QStringLiteral("arrow.down");
        s.primaryTitle = s.selectionTitle;
        s.primaryDisabled = !in.canDownload;
        s.primaryAction = Action::download;
    } else if (in.isLoading) {
        s.primarySymbol = QStringLiteral("arrow.down");
        s.primaryTitle = s.selectionTitle;
        s.primaryDisabled = true;
        s.primaryAction = Action::none;
    } else {
        s.primarySymbol = QStringLiteral("arrow.down");
        s.primaryTitle = QStringLiteral("Load video");
        s.primaryAction = Action::loadVideo;
    }
    if (in.isChoosingFolder)
        s.primaryDisabled = true;
    if (s.primaryDisabled)
        s.primaryAction = Action::none;
    s.primaryAccessibleName = in.isQueued ? s.primaryTitle : QStringLiteral("Download ") + s.selectionTitle;

    // Status line.
    if (!in.job) {
        if (hasError) {
            s.statusIcon = StatusIcon::warning;
            s.statusText = *in.error;
            s.statusHelp = *in.error;
        } else if (in.selectionProblem) {
            s.statusIcon = StatusIcon::warning;
            s.statusText = *in.selectionProblem;
            s.statusHelp = *in.selectionProblem;
        } else if (in.audioOnly) {
            s.statusText = QStringLiteral("Click Download to save the soundtrack");
        } else if (!in.selectedFormat || in.selectedFormat->directMP4) {
            s.statusText = QStringLiteral("Click Download to save this video");
        } else {
            s.statusText = QStringLiteral("Original quality \u00b7 optional conversion after download");
        }
    } else if (isActive(in.job->status)) {
        s.statusIcon = StatusIcon::spinner;
        switch (in.job->status) {
        case DownloadStatus::queued:
            s.statusText = QStringLiteral("Added to your download queue");
            break;
        case DownloadStatus::downloading:
            s.statusText = QStringLiteral("Downloading \u00b7 ") + ByteText::size(in.job->transferredBytes());
            break;
        case DownloadStatus::finishing:
            s.statusText = QStringLiteral("Finishing the saved file\u2026");
            break;
        default:
            s.statusText = QStringLiteral("Preparing download\u2026");
            break;
        }
    } else if (in.job->status == DownloadStatus::completed) {
        s.statusIcon = StatusIcon::completed;
        s.statusText = in.job->requiresConversion ? QStringLiteral("Saved \u00b7 convert in Vantle for any player")
                                                  : QStringLiteral("Download complete");
    } else if (hasEnded(in.job->status)) {
        s.statusText = in.job->errorMessage.value_or(QStringLiteral("Download cancelled"));
    }

    // Title and subtitle.
    if (in.videoTitle)
        s.title = *in.videoTitle;
    else if (in.isLoading)
        s.title = QStringLiteral("Getting video details\u2026");
    else
        s.title = QStringLiteral("YouTube quick download");
    if (in.isLoading)
        s.subtitle = QStringLiteral("Ready to download in a moment");
    else if (in.audioOnly)
        s.subtitle = QStringLiteral("Audio only \u00b7 MP3 soundtrack");
    else if (in.selectedFormat)
        s.subtitle = QString::number(in.selectedFormat->height) + QStringLiteral("p \u00b7 ") +
                     in.selectedFormat->outputExtension().toUpper() + QStringLiteral(" \u00b7 ") +
                     DownloadFormatPolicy::label(in.selectedFormat->videoCodec);
    else
        s.subtitle = QStringLiteral("Copied YouTube video link");
    return s;
}
