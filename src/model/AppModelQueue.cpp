// The download queue: building jobs from the page's or the clipboard card's choice, running them one at a
// time through the engine, folding progress into the job, cancel, retry and reveal; and the quit path
// that stops every child process.
#include "model/AppModel.h"
#include "model/LinkAnalysisPart.h"

#include "engine/YouTubeSessionContext.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

const QString labelSeparator = QStringLiteral(" \u00B7 ");

QString folderPath(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The caption track for a language: the tracks whose code equals it or begins with it and "-", people
// before automatic, then by code; the first one.
std::optional<SubtitleTrack> trackForLanguage(const QList<SubtitleTrack>& tracks, const QString& language)
{
    const QString wanted = language.toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    QList<SubtitleTrack> candidates;
    for (const SubtitleTrack& track : tracks) {
        const QString code = track.code.toLower();
        if (code == wanted || code.startsWith(wanted + QLatin1Char('-')))
            candidates.append(track);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const SubtitleTrack& a, const SubtitleTrack& b) {
        if (a.automatic != b.automatic)
            return !a.automatic;
        return a.code < b.code;
    });
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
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

// ---- Looking jobs up ----

qsizetype AppModel::jobIndex(const QUuid& id) const
{
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        if (jobs().at(i).id == id)
            return i;
    }
    return -1;
}

std::optional<DownloadJob> AppModel::job(const QUuid& jobID) const
{
    const qsizetype index = jobIndex(jobID);
    if (index < 0)
        return std::nullopt;
    return jobs().at(index);
}

void AppModel::appendJob(const DownloadJob& job)
{
    m_jobList->append(job);
    Q_EMIT jobsChanged();
    updateDerivedValues();
}

// ---- Queueing ----

void AppModel::enqueueDownload()
{
    if (!canDownload() || !m_video || !m_analyzedURL)
        return;
    const VideoInfo info = *m_video;
    const QUrl url = *m_analyzedURL;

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

    appendJob(makeJob(info, url, format, audio, m_downloadOptions, m_downloadDirectory, subtitle,
                      recipe ? std::optional<QString>(recipe->name) : std::nullopt));

    // A one-off adjustment covers exactly one queued download.
    if (m_settingsBeforeOneOffAdjustment) {
        const OptionsSnapshot snapshot = *m_settingsBeforeOneOffAdjustment;
        m_settingsBeforeOneOffAdjustment.reset();
        setDownloadOptions(snapshot.options);
        setDownloadDirectory(snapshot.directory);
        applyDownloadOptions();
    }
    startNextIfNeeded();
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
    const DownloadJob job = makeJob(info, url, format, audioOnly, options, destination,
                                    trackForLanguage(info.subtitleTracks, options.subtitleLanguage), recipeName);
    appendJob(job);
    startNextIfNeeded();
    return job.id;
}

void AppModel::prepareQuickDownloadInWorkspace(const std::optional<VideoInfo>& info, const QUrl& url)
{
    setLinkText(url.toString());
    cancelAnalysis();
    if (!info) {
        analyze(false);
        return;
    }
    setAnalyzedVideo(*info, url);
    setAnalysisError(std::nullopt);
    setAnalysisNeedsSession(false);
    applyDownloadOptions();
}

// ---- Running ----

void AppModel::startNextIfNeeded()
{
    if (m_downloadRun->activeJobID())
        return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < jobs().size(); ++i) {
        if (jobs().at(i).status == DownloadStatus::queued) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;

    installQuitHook();
    const QUuid id = jobs().at(index).id;
    changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::preparing; });

    // The part calls back on the main thread, only for this run and only while it (a child of this
    // model) exists.
    DownloadRunPart::Handlers handlers;
    handlers.keepProcess = [this, id] {
        const qsizetype at = jobIndex(id);
        return at >= 0 && jobs().at(at).status != DownloadStatus::cancelled;
    };
    handlers.progress = [this, id](const DownloadProgress& progress) { apply(progress, id); };
    handlers.retrying = [this, id](int attempt) {
        const qsizetype at = jobIndex(id);
        if (at < 0 || jobs().at(at).status == DownloadStatus::cancelled)
            return;
        changeJob(at, [attempt](DownloadJob& job) { job.markRetrying(attempt); });
    };
    handlers.completed = [this, id](const DownloadResult& result) { finish(id, result); };
    m_downloadRun->start(jobs().at(index), std::move(handlers));
}

void AppModel::apply(const DownloadProgress& progress, const QUuid& jobID)
{
    const qsizetype index = jobIndex(jobID);
    if (index < 0 || jobs().at(index).status == DownloadStatus::cancelled)
        return;
    changeJob(index, [&progress](DownloadJob& job) { job.recordDownload(progress); });
}

void AppModel::finish(const QUuid& jobID, const DownloadResult& result)
{
    const qsizetype index = jobIndex(jobID);
    if (index < 0)
        return;
    // A completion that does not belong to the running job (it already ended) changes nothing.
    if (m_downloadRun->activeJobID() != jobID)
        return;

    if (jobs().at(index).status != DownloadStatus::cancelled) {
        if (result.succeeded()) {
            const DownloadedMedia media = *result.media;
            const QDateTime now = m_clock->now();
            changeJob(index, [&media, &now](DownloadJob& job) {
                job.status = DownloadStatus::completed;
                job.fileURL = media.file;
                job.completedBytes = media.info.fileSize;
                job.requiresConversion = media.requiresConversion;
                if (!job.audioOnly) {
                    // The container comes from the file that came out ("1080p · MKV · 60 fps" becomes
                    // "1080p · MP4 · 60 fps" for an .mp4).
                    QStringList pieces = job.selectionLabel.split(labelSeparator);
                    const QString extension = QFileInfo(media.file).suffix().toUpper();
                    if (pieces.size() >= 2 && !extension.isEmpty()) {
                        pieces[1] = extension;
                        job.selectionLabel = pieces.join(labelSeparator);
                    }
                }
                job.completedAt = now;
            });
        } else if (result.isCancelled()) {
            // Stopped without a cancel of ours (the application quit): not a failure.
            changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::cancelled; });
        } else {
            const QString message = result.errorDescription();
            const bool needsSession = result.needsSessionSettings();
            changeJob(index, [&message, needsSession](DownloadJob& job) {
                job.status = DownloadStatus::failed;
                job.errorMessage = message;
                job.needsSession = needsSession;
            });
        }
    }

    m_downloadRun->finishRun();
    updateDerivedValues();
    updateSessionNotice();
    startNextIfNeeded();
}

void AppModel::updateSessionNotice()
{
    const bool needed = std::any_of(jobs().cbegin(), jobs().cend(), [](const DownloadJob& job) {
        return job.status == DownloadStatus::failed && job.needsSession;
    });
    setDownloadQueueNeedsSession(needed);
}

// ---- Row actions ----

void AppModel::cancel(const QUuid& jobID)
{
    const qsizetype index = jobIndex(jobID);
    if (index < 0)
        return;
    const DownloadStatus status = jobs().at(index).status;
    if (status == DownloadStatus::completed || status == DownloadStatus::cancelled || status == DownloadStatus::failed)
        return;
    changeJob(index, [](DownloadJob& job) { job.status = DownloadStatus::cancelled; });
    m_downloadRun->cancel(jobID);
}

void AppModel::retry(const QUuid& jobID)
{
    const qsizetype index = jobIndex(jobID);
    if (index < 0)
        return;
    const DownloadStatus status = jobs().at(index).status;
    if (status != DownloadStatus::failed && status != DownloadStatus::cancelled)
        return;
    // A cancelled job whose run has not reported its end yet.
    if (m_downloadRun->activeJobID() == jobID)
        return;
    changeJob(index, [](DownloadJob& job) { job.resetForRetry(); });
    updateSessionNotice();
    startNextIfNeeded();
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
    // Each part stops what it started: the link analysis, the running download, the conversions.
    m_analysis->stop();
    setIsAnalyzing(false);
    m_downloadRun->stop();
    const QStringList hiddenFiles = m_conversion->stop();

    // Every child of the application, also those of other parts (SIGTERM, then SIGKILL after 2 s).
    platform::ProcessHandle::terminateAll();
    for (const QString& path : std::as_const(hiddenFiles))
        QFile::remove(path);
}
