// Queueing the download page's choice on the queue model (which owns the list, runs the jobs and folds in
// their progress), putting a clipboard card's link on the page, and the quit path that asks every part to
// stop what it started.
#include "model/AppModel.h"

#include <QCoreApplication>
#include <QFile>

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
    const std::optional<DownloadRecipe> recipe = m_recipeSelection->selectedRecipe();
    if (!audio && !format)
        return;

    const DownloadJob job = DownloadQueueModel::makeJob(info, url, format, audio, m_recipeSelection->downloadOptions(),
                                                        m_recipeSelection->downloadDirectory(), subtitle,
                                                        recipe ? std::optional<QString>(recipe->name) : std::nullopt);

    // A one-off adjustment covers exactly one queued download.
    m_recipeSelection->finishOneOffAdjustment();
    m_queue->enqueue(job);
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
