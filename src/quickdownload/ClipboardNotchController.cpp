#include "quickdownload/ClipboardNotchController.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "model/AppModel.h"
#include "model/MediaEngine.h"
#include "platform/MainThread.h"
#include "platform/Pasteboard.h"
#include "platform/SessionMonitor.h"
#include "platform/SetIfChanged.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "quickdownload/CopiedYouTubeLink.h"
#include "quickdownload/QuickDownloadPanelHost.h"

#include <QTimer>

#include <algorithm>

ClipboardNotchController::ClipboardNotchController(QObject* parent) : ClipboardNotchController(Dependencies{}, parent)
{
}

ClipboardNotchController::ClipboardNotchController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_engine(std::move(dependencies.engine)), m_pasteboard(std::move(dependencies.pasteboard)),
      m_clock(std::move(dependencies.clock)), m_session(dependencies.session)
{
    if (!m_engine)
        m_engine = makeRealMediaEngine();
    if (!m_clock)
        m_clock = makeSystemWatcherClock();
    if (!m_session)
        m_session = new platform::SessionMonitor(this);
}

ClipboardNotchController::~ClipboardNotchController()
{
    if (m_analysis)
        m_analysis->cancel();
}

void ClipboardNotchController::setPasteboard(std::shared_ptr<platform::Pasteboard> pasteboard)
{
    m_pasteboard = std::move(pasteboard);
}

void ClipboardNotchController::setPanelHost(QuickDownloadPanelHost* host)
{
    m_panelHost = host;
}

QString ClipboardNotchController::preferenceKey()
{
    return platform::settingskeys::youtubeNotchPreviewEnabled;
}

bool ClipboardNotchController::enabled()
{
    const QVariant stored = platform::SettingsStore::shared().value(platform::settingskeys::youtubeNotchPreviewEnabled);
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : true;
}

// ---- Derived values ----

QList<VideoFormat> ClipboardNotchController::formats() const
{
    if (!m_video)
        return {};
    return m_options.availableFormats(*m_video);
}

std::optional<VideoFormat> ClipboardNotchController::selectedFormat() const
{
    if (!m_selectedFormatID)
        return std::nullopt;
    for (const VideoFormat& format : formats()) {
        if (format.id == *m_selectedFormatID)
            return format;
    }
    return std::nullopt;
}

std::optional<QString> ClipboardNotchController::selectionProblem() const
{
    if (m_video && !m_audioOnly && !selectedFormat())
        return QStringLiteral("No quality matches your recipe. Adjust it in Vantle.");
    return std::nullopt;
}

bool ClipboardNotchController::canDownload() const
{
    return !m_isLoading && !m_isChoosingFolder && !m_queuedJobID && m_video && (m_audioOnly || selectedFormat()) &&
           !m_error;
}

QString ClipboardNotchController::thumbnailHost()
{
    return QStringLiteral("i.ytimg.com");
}

std::optional<QUrl> ClipboardNotchController::thumbnailURL() const
{
    if (m_video && m_video->thumbnailURL)
        return m_video->thumbnailURL;
    if (!m_url)
        return std::nullopt;
    const std::optional<QString> id = CopiedYouTubeLink::videoID(*m_url);
    if (!id)
        return std::nullopt;
    return QUrl(QStringLiteral("https://") + thumbnailHost() + QStringLiteral("/vi/") + *id +
                QStringLiteral("/hqdefault.jpg"));
}

void ClipboardNotchController::setVideo(const std::optional<VideoInfo>& video)
{
    if (!video && !m_video)
        return;
    m_video = video;
    Q_EMIT changed();
}

// ---- Watching ----

void ClipboardNotchController::start(AppModel* model, std::function<void()> openDownloader)
{
    if (m_started)
        return;
    m_started = true;
    m_model = model;
    m_openDownloader = std::move(openDownloader);
    m_wasEnabled = enabled();
    m_lastChangeCount = currentChangeCount();

    QPointer<ClipboardNotchController> self(this);
    m_clock->startRepeating(pollIntervalMs, [self] {
        if (self)
            self->pollClipboard();
    });

    // Session and sleep.
    connect(m_session, &platform::SessionMonitor::sessionResignedActive, this,
            &ClipboardNotchController::sessionResigned);
    connect(m_session, &platform::SessionMonitor::sessionBecameActive, this,
            &ClipboardNotchController::sessionBecameActive);

    // The settings page's switch (and the onboarding gate) take effect at once: a poll runs right after
    // either changes, instead of waiting up to one poll interval.
    connect(&platform::SettingsStore::shared(), &platform::SettingsStore::valueChanged, this,
            [this](const QString& key) {
                if ((key != platform::settingskeys::youtubeNotchPreviewEnabled &&
                     key != platform::settingskeys::hasCompletedOnboarding) ||
                    m_pollQueued)
                    return;
                m_pollQueued = true;
                QTimer::singleShot(0, this, [this] {
                    m_pollQueued = false;
                    pollClipboard();
                });
            });
}

qint64 ClipboardNotchController::currentChangeCount() const
{
    return m_pasteboard ? m_pasteboard->changeCount() : 0;
}

bool ClipboardNotchController::activeState() const
{
    if (!enabled())
        return false;
    return platform::SettingsStore::shared().value(platform::settingskeys::hasCompletedOnboarding, false).toBool();
}

void ClipboardNotchController::sessionResigned()
{
    m_sessionActive = false;
    dismiss();
}

void ClipboardNotchController::sessionBecameActive()
{
    // Copies made while the session was away are never offered.
    m_lastChangeCount = currentChangeCount();
    m_sessionActive = true;
}

void ClipboardNotchController::screensChanged()
{
    if (m_panelHost && m_panelHost->isPanelVisible() && !m_isChoosingFolder)
        showPanel();
}

void ClipboardNotchController::cancelPendingCopy()
{
    if (m_pendingCopy) {
        m_clock->cancel(*m_pendingCopy);
        m_pendingCopy.reset();
    }
}

void ClipboardNotchController::pollClipboard()
{
    const bool active = activeState();
    if (active != m_wasEnabled) {
        m_wasEnabled = active;
        m_lastChangeCount = currentChangeCount();
        if (!active)
            dismiss();
        return;
    }
    if (!active || !m_sessionActive || m_isChoosingFolder || (m_panelHost && m_panelHost->hasModalWindow()))
        return;
    const qint64 count = currentChangeCount();
    if (count == m_lastChangeCount)
        return;
    m_lastChangeCount = count;
    cancelPendingCopy();

    if (!m_pasteboard || m_pasteboard->hasConcealedContent()) {
        dismiss();
        return;
    }
    const std::optional<QString> text = m_pasteboard->text();
    if (!text) {
        dismiss();
        return;
    }
    const std::optional<QUrl> link = CopiedYouTubeLink::videoURL(*text);
    if (!link) {
        dismiss();
        return;
    }
    if (m_url == link && m_panelHost && m_panelHost->isPanelVisible())
        return;

    cancelAnalysis();
    if (m_panelHost)
        m_panelHost->orderOut();
    QPointer<ClipboardNotchController> self(this);
    const QUrl settled = *link;
    m_pendingCopy = m_clock->schedule(settleDelayMs, [self, settled, count] {
        if (self)
            self->settle(settled, count);
    });
}

void ClipboardNotchController::settle(const QUrl& link, qint64 changeCount)
{
    m_pendingCopy.reset();
    if (!enabled() || !m_sessionActive || currentChangeCount() != changeCount)
        return;
    present(link);
}

void ClipboardNotchController::present(const QUrl& link)
{
    AppModel* model = m_model.data();
    if (!model)
        return;
    if (platform::setIfChanged(m_url, std::optional<QUrl>(link)))
        Q_EMIT changed();
    setVideo(std::nullopt);
    if (platform::setIfChanged(m_error, std::nullopt))
        Q_EMIT changed();
    if (platform::setIfChanged(m_queuedJobID, std::nullopt))
        Q_EMIT changed();
    if (platform::setIfChanged(m_selectedFormatID, std::nullopt))
        Q_EMIT changed();
    if (platform::setIfChanged(m_needsSession, false))
        Q_EMIT changed();

    m_options = model->recipeSelection()->downloadOptions();
    const bool audio = m_options.fileType == RecipeFileType::mp3;
    if (platform::setIfChanged(m_audioOnly, audio))
        Q_EMIT changed();
    m_videoFileType = audio ? RecipeFileType::original : m_options.fileType;
    m_videoMaximumMB = m_options.maximumMB;

    const std::optional<DownloadRecipe> recipe = model->recipeSelection()->selectedRecipe();
    m_recipeName = recipe ? std::optional<QString>(recipe->name) : std::nullopt;
    if (platform::setIfChanged(m_destination, model->recipeSelection()->downloadDirectoryPath()))
        Q_EMIT changed();

    m_screenName = m_panelHost ? m_panelHost->screenUnderPointer() : std::nullopt;
    showPanel();
    loadVideo();
}

void ClipboardNotchController::showPanel()
{
    if (!m_model || !m_panelHost)
        return;
    m_panelHost->showPanel();
}

void ClipboardNotchController::disable()
{
    platform::SettingsStore::shared().setValue(platform::settingskeys::youtubeNotchPreviewEnabled, false);
    dismiss();
}

void ClipboardNotchController::dismiss()
{
    cancelPendingCopy();
    cancelAnalysis();
    if (m_isChoosingFolder) {
        if (m_panelHost && m_panelHost->hasPanel())
            m_panelHost->endFolderSheet();
        if (platform::setIfChanged(m_isChoosingFolder, false))
            Q_EMIT changed();
    }
    if (m_panelHost)
        m_panelHost->orderOut();
    if (platform::setIfChanged(m_url, std::nullopt))
        Q_EMIT changed();
    setVideo(std::nullopt);
    if (platform::setIfChanged(m_error, std::nullopt))
        Q_EMIT changed();
    if (platform::setIfChanged(m_queuedJobID, std::nullopt))
        Q_EMIT changed();
}

// ---- Analysis and download ----

void ClipboardNotchController::cancelAnalysis()
{
    m_generation = QUuid::createUuid();
    if (m_analysis) {
        m_analysis->cancel();
        m_analysis.reset();
    }
    if (platform::setIfChanged(m_isLoading, false))
        Q_EMIT changed();
}

void ClipboardNotchController::loadVideo()
{
    if (!m_url)
        return;
    cancelAnalysis();
    const QUuid generation = m_generation;
    auto control = std::make_shared<AnalysisControl>();
    m_analysis = control;
    if (platform::setIfChanged(m_isLoading, true))
        Q_EMIT changed();
    if (platform::setIfChanged(m_error, std::nullopt))
        Q_EMIT changed();
    if (platform::setIfChanged(m_needsSession, false))
        Q_EMIT changed();

    // The task captures values only; its outcome finds the controller through a guarded pointer.
    const QPointer<QObject> receiver(this);
    const std::shared_ptr<MediaEngine> engine = m_engine;
    const QUrl url = *m_url;
    platform::WorkerPool::run([receiver, engine, control, url, generation] {
        AnalysisOutcome outcome =
            analyseLink(*engine, url, control, {}, QStringLiteral("This link could not be analyzed."));
        platform::postToMainThread(receiver, [receiver, generation, outcome = std::move(outcome)] {
            static_cast<ClipboardNotchController*>(receiver.data())->handleAnalysis(generation, outcome);
        });
    });
}

void ClipboardNotchController::handleAnalysis(const QUuid& generation, const AnalysisOutcome& outcome)
{
    if (generation != m_generation)
        return;
    m_analysis.reset();
    if (platform::setIfChanged(m_isLoading, false))
        Q_EMIT changed();
    if (outcome.cancelled)
        return;
    if (!outcome.info) {
        if (platform::setIfChanged(m_error, std::optional<QString>(outcome.errorMessage)))
            Q_EMIT changed();
        if (platform::setIfChanged(m_needsSession, outcome.needsSession))
            Q_EMIT changed();
        return;
    }
    setVideo(outcome.info);
    const QList<VideoFormat> offered = formats();
    if (platform::setIfChanged(m_selectedFormatID, offered.isEmpty() ? std::optional<QString>()
                                                                     : std::optional<QString>(offered.first().id)))
        Q_EMIT changed();
    if (m_video->recipeFormats.isEmpty())
        selectAudio(true);
}

void ClipboardNotchController::selectAudio(bool on)
{
    if (m_queuedJobID)
        return;
    if (on) {
        m_options.fileType = RecipeFileType::mp3;
        m_options.maximumMB.reset();
        if (platform::setIfChanged(m_audioOnly, true))
            Q_EMIT changed();
        // The options changed even when the flag did not: the offered qualities follow them.
        Q_EMIT changed();
        return;
    }
    m_options.fileType = m_videoFileType;
    m_options.maximumMB = m_videoMaximumMB;
    if (platform::setIfChanged(m_audioOnly, false))
        Q_EMIT changed();
    const QList<VideoFormat> offered = formats();
    const bool kept = m_selectedFormatID && std::any_of(offered.cbegin(), offered.cend(), [&](const VideoFormat& f) {
                          return f.id == *m_selectedFormatID;
                      });
    if (!kept &&
        platform::setIfChanged(m_selectedFormatID, offered.isEmpty() ? std::optional<QString>()
                                                                     : std::optional<QString>(offered.first().id)))
        Q_EMIT changed();
    Q_EMIT changed();
}

void ClipboardNotchController::selectFormat(const QString& formatID)
{
    if (m_queuedJobID)
        return;
    const QList<VideoFormat> offered = formats();
    if (std::none_of(offered.cbegin(), offered.cend(), [&](const VideoFormat& f) { return f.id == formatID; }))
        return;
    if (platform::setIfChanged(m_selectedFormatID, std::optional<QString>(formatID)))
        Q_EMIT changed();
    selectAudio(false);
}

void ClipboardNotchController::chooseFolder()
{
    if (!m_panelHost || !m_panelHost->hasPanel() || m_isChoosingFolder || m_queuedJobID)
        return;
    const QUuid generation = m_generation;
    if (platform::setIfChanged(m_isChoosingFolder, true))
        Q_EMIT changed();
    QPointer<ClipboardNotchController> self(this);
    m_panelHost->beginFolderSheet(m_destination, [self, generation](std::optional<QString> folder) {
        if (!self)
            return;
        if (platform::setIfChanged(self->m_isChoosingFolder, false))
            Q_EMIT self->changed();
        if (self->m_generation == generation && folder && platform::setIfChanged(self->m_destination, *folder))
            Q_EMIT self->changed();
    });
}

void ClipboardNotchController::download()
{
    if (!canDownload())
        return;
    AppModel* model = m_model.data();
    if (!m_video || !m_url || !model)
        return;
    const std::optional<QUuid> job = model->queue()->enqueueQuickDownload(
        *m_video, *m_url, m_selectedFormatID, m_audioOnly, m_options, QUrl::fromLocalFile(m_destination), m_recipeName);
    if (!job) {
        const QString error = QStringLiteral("This download could not be queued. Open Vantle to check your settings.");
        if (platform::setIfChanged(m_error, std::optional<QString>(error)))
            Q_EMIT changed();
        return;
    }
    if (platform::setIfChanged(m_queuedJobID, job))
        Q_EMIT changed();
}

void ClipboardNotchController::openApp()
{
    if (AppModel* model = m_model.data(); model && m_url && !m_queuedJobID)
        model->prepareQuickDownloadInWorkspace(m_video, *m_url);
    dismiss();
    if (m_openDownloader)
        m_openDownloader();
}
