// The download queue in the façade: building jobs from the page's or the clipboard card's choice and
// handing them to DownloadQueuePart (which owns the list, runs the jobs and folds in their progress), the
// row actions, and the quit path that asks every part to stop what it started.
#include "model/AppModel.h"

#include "engine/YouTubeSessionContext.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

QString folderPath(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A new queued job for one choice, by the same rules from the page and from the card.
DownloadJob makeJob(const VideoInfo& info, const QUrl& url, const std::optional<VideoFormat>& format, bool audio,
                    const RecipeOptions& options, const QUrl& destination, const std::optional<SubtitleTrack>& subtitle,
                    const std::optional<QString>& recipeName)
{
    DownloadJobFields fields;
    fields.url = url;
    fields.title = info.title;
    fields.audioOnly = audio;
    fields.destination = folderPath(destination);
    fields.subtitleTrack = subtitle;
    fields.maximumSourceBytes = options.maximumBytes();
    fields.recipeName = recipeName;
    fields.thumbnailURL = info.thumbnailURL;
    fields.status = DownloadStatus::queued;

    QString variant;
    if (audio || !format) {
        fields.selectionLabel = QStringLiteral("Audio only \u00B7 MP3");
        fields.formatSelector = QStringLiteral("bestaudio/best");
        fields.outputExtension = QStringLiteral("mp3");
        fields.requiresConversion = false;
        fields.expectedParts = 1;
        variant = QStringLiteral("audio-mp3");
    } else {
        fields.selectionLabel = format->label();
        fields.outputExtension = format->outputExtension();
        fields.requiresConversion = !format->directMP4;
        fields.exactFirstPartBytes = format->exactBytes;
        fields.estimatedFirstPartBytes = format->estimatedBytes;
        if (!format->hasAudio) {
            fields.exactSecondPartBytes = format->exactAudioBytes;
            fields.estimatedSecondPartBytes = format->estimatedAudioBytes;
        }
        fields.videoFormatID = format->id;
        fields.audioFormatID = format->audioFormatID;
        if (!format->hasAudio && format->audioFormatID) {
            fields.formatSelector = format->id + QLatin1Char('+') + *format->audioFormatID;
            fields.expectedParts = 2;
        } else {
            fields.formatSelector = format->id;
            fields.expectedParts = 1;
        }
        variant = QString::number(format->height) + QStringLiteral("p-v") + format->id + QStringLiteral("-a") +
                  format->audioFormatID.value_or(QStringLiteral("embedded"));
    }
    fields.outputTemplate = RecipeNamings::templateFor(options.naming, variant);
    return DownloadJob(fields);
}

} // namespace

std::optional<DownloadJob> AppModel::job(const QUuid& jobID) const
{
    return m_queue->job(jobID);
}

// ---- Queueing ----

void AppModel::enqueueDownload()
{
    if (!canDownload() || !m_analysis->video() || !m_analysis->analyzedURL())
        return;
    const VideoInfo info = *m_analysis->video();
    const QUrl url = *m_analysis->analyzedURL();

    std::optional<VideoFormat> format;
    if (m_selectedFormatID) {
        for (const VideoFormat& candidate : info.recipeFormats) {
            if (candidate.id == *m_selectedFormatID) {
                format = candidate;
                break;
            }
        }
    }
    std::optional<SubtitleTrack> subtitle;
    for (const SubtitleTrack& track : info.subtitleTracks) {
        if (track.id() == m_selectedSubtitleID) {
            subtitle = track;
            break;
        }
    }
    const bool audio = m_audioOnly;
    const std::optional<DownloadRecipe> recipe = selectedRecipe();
    if (!audio && !format)
        return;

    const DownloadJob job = makeJob(info, url, format, audio, downloadOptions(), m_downloadDirectory, subtitle,
                                    recipe ? std::optional<QString>(recipe->name) : std::nullopt);

    // A one-off adjustment covers exactly one queued download.
    if (const std::optional<OptionsSnapshot> snapshot = m_recipeSelection->takeOneOff()) {
        setDownloadOptions(snapshot->options);
        setDownloadDirectory(snapshot->directory);
        applyDownloadOptions();
    }
    m_queue->enqueue(job);
}

std::optional<QUuid> AppModel::enqueueQuickDownload(const VideoInfo& info, const QUrl& url,
                                                    const std::optional<QString>& formatID, bool audioOnly,
                                                    const RecipeOptions& options, const QUrl& destination,
                                                    const std::optional<QString>& recipeName)
{
    if (!YouTubeSessionContext::isYouTube(url))
        return std::nullopt;
    std::optional<VideoFormat> format;
    if (audioOnly) {
        if (options.maximumBytes())
            return std::nullopt;
    } else {
        if (formatID) {
            for (const VideoFormat& candidate : info.recipeFormats) {
                if (candidate.id == *formatID) {
                    format = candidate;
                    break;
                }
            }
        }
        if (!format || !options.matches(*format))
            return std::nullopt;
    }
    const DownloadJob job =
        makeJob(info, url, format, audioOnly, options, destination,
                RecipeSelectionPart::trackForLanguage(info.subtitleTracks, options.subtitleLanguage), recipeName);
    m_queue->enqueue(job);
    return job.id;
}

void AppModel::prepareQuickDownloadInWorkspace(const std::optional<VideoInfo>& info, const QUrl& url)
{
    m_analysis->setLinkText(url.toString());
    m_analysis->cancelAnalysis();
    if (!info) {
        m_analysis->analyze(false);
        return;
    }
    m_analysis->showVideo(*info, url);
}

// ---- Row actions ----

void AppModel::cancel(const QUuid& jobID)
{
    m_queue->cancel(jobID);
}

void AppModel::retry(const QUuid& jobID)
{
    m_queue->retry(jobID);
}

void AppModel::reveal(const DownloadJob& job)
{
    if (!job.fileURL || job.fileURL->isEmpty())
        return;
    platform::Workspace::shared().reveal(*job.fileURL);
}

void AppModel::revealJob(const QUuid& jobID)
{
    if (const auto current = job(jobID))
        reveal(*current);
}

// ---- Quit ----

void AppModel::installQuitHook()
{
    if (m_quitHookInstalled || !QCoreApplication::instance())
        return;
    m_quitHookInstalled = true;
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &AppModel::shutDown);
}

void AppModel::shutDown()
{
    // Each part stops what it started: the link analysis, the queue's running download, the conversions.
    m_analysis->stop();
    m_queue->stop();
    const QStringList hiddenFiles = m_converter->stop();

    // Every child of the application, also those of other parts (SIGTERM, then SIGKILL after 2 s).
    platform::ProcessHandle::terminateAll();
    for (const QString& path : std::as_const(hiddenFiles))
        QFile::remove(path);
}

// ---- Converted downloads ----

void AppModel::handleLinkedJobConverted(const QUuid& jobID, const QString& output, ConversionPreset preset)
{
    const QFileInfo produced(output);
    const QString label = QStringLiteral("Converted \u00B7 ") + ConversionPresets::title(preset);
    m_queue->update(jobID, [&](DownloadJob& job) {
        job.fileURL = output;
        job.requiresConversion = false;
        job.selectionLabel = label;
        if (produced.exists())
            job.completedBytes = produced.size();
    });
}
