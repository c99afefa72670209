#include "model/AppModel.h"

#include "model/LinkAnalysisPart.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QDir>

#include <utility>

namespace {

const QString downloadDirectoryKey = platform::settingskeys::downloadDirectory;

// The path of a folder URL, without a trailing separator (except for the root folder).
QString folderPath(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

AppModel::AppModel(QObject* parent) : AppModel(Dependencies{}, parent) {}

AppModel::AppModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_engine(dependencies.engine ? std::move(dependencies.engine) : makeRealMediaEngine()),
      m_clock(dependencies.clock ? std::move(dependencies.clock) : systemClock()),
      m_analysis(new LinkAnalysisPart(m_engine, m_clock, this)), m_recipeSelection(new RecipeSelectionPart(this)),
      m_queue(new DownloadQueuePart(m_engine, m_clock, this)), m_conversion(new ConversionPart(m_engine, this))
{
    DownloadQueuePart::Events queueEvents;
    queueEvents.startingRun = [this] { installQuitHook(); };
    queueEvents.jobsChanged = [this] { Q_EMIT jobsChanged(); };
    queueEvents.jobChanged = [this](const QUuid& id) { Q_EMIT jobChanged(id); };
    queueEvents.stateChanged = [this] { updateDerivedValues(); };
    queueEvents.needsSessionChanged = [this] { Q_EMIT downloadQueueNeedsSessionChanged(); };
    m_queue->setEvents(std::move(queueEvents));

    m_analysisStartedAt = m_clock->now();
    readStoredSettings();
    updateDerivedValues();
    // Quitting must never leave yt-dlp or ffmpeg running, whatever is under way (an analysis too).
    installQuitHook();
}

AppModel::~AppModel() = default;

int AppModel::analysisCacheCount() const
{
    return m_analysis->cacheCount();
}

void AppModel::readStoredSettings()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();

    // The download folder: initial value of both folders; nothing is written back.
    QString directory = settings.value(downloadDirectoryKey).toString();
    if (!settings.contains(downloadDirectoryKey) || directory.isEmpty())
        directory = QDir::homePath() + QStringLiteral("/Downloads");
    m_downloadDirectory = QUrl::fromLocalFile(directory);
    m_converterOutputDirectory = m_downloadDirectory;

    // Recipes and the default recipe (read and normalised by their part), then the start-up selection of
    // the default recipe.
    m_recipeSelection->readStoredSettings();
    if (const auto id = defaultRecipeID(); id && m_recipeSelection->recipe(*id))
        selectRecipe(*id);
}

QString AppModel::downloadDirectoryPath() const
{
    return folderPath(m_downloadDirectory);
}

// ---- Setters the views use ----

void AppModel::setDefaultRecipeID(const std::optional<QUuid>& id)
{
    // The setting is written at every assignment (also of an equal value: it normalises the stored text).
    if (m_recipeSelection->setDefaultRecipeID(id))
        Q_EMIT defaultRecipeIDChanged();
}

void AppModel::setSelectedFormatID(const std::optional<QString>& id)
{
    if (m_selectedFormatID == id)
        return;
    m_selectedFormatID = id;
    Q_EMIT selectedFormatIDChanged();
    updateDerivedValues();
}

void AppModel::setSelectedSubtitleID(const QString& id)
{
    if (m_selectedSubtitleID == id)
        return;
    m_selectedSubtitleID = id;
    Q_EMIT selectedSubtitleIDChanged();
    updateDerivedValues();
}

void AppModel::setDownloadDirectory(const QUrl& directory)
{
    platform::SettingsStore::shared().setValue(downloadDirectoryKey, folderPath(directory));
    if (m_downloadDirectory == directory)
        return;
    m_downloadDirectory = directory;
    Q_EMIT downloadDirectoryChanged();
    updateDerivedValues();
}

void AppModel::setConverterPreset(ConversionPreset preset)
{
    if (m_converterPreset == preset)
        return;
    m_converterPreset = preset;
    Q_EMIT converterPresetChanged();
    updateDerivedValues();
}

void AppModel::setDeleteDownloadedSourceAfterConversion(bool value)
{
    if (m_deleteDownloadedSourceAfterConversion == value)
        return;
    m_deleteDownloadedSourceAfterConversion = value;
    Q_EMIT deleteDownloadedSourceAfterConversionChanged();
}

// ---- Private setters ----

// Returns from the setter when the field already holds the value; else assigns it and emits its signal.
#define VANTLE_ASSIGN(field, value, signal)                                                                            \
    do {                                                                                                               \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        Q_EMIT signal();                                                                                               \
    } while (false)

void AppModel::setRecipes(const QList<DownloadRecipe>& recipes)
{
    // The setting is written at every assignment.
    if (!m_recipeSelection->setRecipes(recipes))
        return;
    Q_EMIT recipesChanged();
    updateDerivedValues();
}

void AppModel::setSelectedRecipeID(const std::optional<QUuid>& id)
{
    if (!m_recipeSelection->setSelectedRecipeID(id))
        return;
    Q_EMIT selectedRecipeIDChanged();
    updateDerivedValues();
}

void AppModel::setDownloadOptions(const RecipeOptions& options)
{
    if (!m_recipeSelection->setOptions(options))
        return;
    Q_EMIT downloadOptionsChanged();
    updateDerivedValues();
}

void AppModel::setAnalysisMessage(const QString& text)
{
    VANTLE_ASSIGN(m_analysisMessage, text, analysisMessageChanged);
}

void AppModel::setAnalysisStartedAt(const QDateTime& date)
{
    VANTLE_ASSIGN(m_analysisStartedAt, date, analysisStartedAtChanged);
}

void AppModel::setIsAnalyzing(bool value)
{
    VANTLE_ASSIGN(m_isAnalyzing, value, isAnalyzingChanged);
    updateDerivedValues();
}

void AppModel::setAnalysisError(const std::optional<QString>& message)
{
    VANTLE_ASSIGN(m_analysisError, message, analysisErrorChanged);
}

void AppModel::setAnalysisNeedsSession(bool value)
{
    VANTLE_ASSIGN(m_analysisNeedsSession, value, analysisNeedsSessionChanged);
    updateDerivedValues();
}

void AppModel::setVideo(const std::optional<VideoInfo>& video)
{
    VANTLE_ASSIGN(m_video, video, videoChanged);
    updateDerivedValues();
}

void AppModel::setAnalyzedVideo(const std::optional<VideoInfo>& video, const std::optional<QUrl>& url)
{
    m_analyzedURL = url;
    setVideo(video);
}

void AppModel::setAudioOnly(bool value)
{
    VANTLE_ASSIGN(m_audioOnly, value, audioOnlyChanged);
    updateDerivedValues();
}

void AppModel::setDownloaderRequestID(const QUuid& id)
{
    VANTLE_ASSIGN(m_downloaderRequestID, id, downloaderRequestIDChanged);
}

void AppModel::setConverterInput(const std::optional<QUrl>& url)
{
    VANTLE_ASSIGN(m_converterInput, url, converterInputChanged);
    updateDerivedValues();
}

void AppModel::setConverterInfo(const std::optional<ConversionMediaInfo>& info)
{
    VANTLE_ASSIGN(m_converterInfo, info, converterInfoChanged);
    updateDerivedValues();
}

void AppModel::setConverterOutputDirectory(const QUrl& directory)
{
    VANTLE_ASSIGN(m_converterOutputDirectory, directory, converterOutputDirectoryChanged);
}

void AppModel::setIsInspectingConverterFile(bool value)
{
    VANTLE_ASSIGN(m_isInspectingConverterFile, value, isInspectingConverterFileChanged);
    updateDerivedValues();
}

void AppModel::setConverterStatus(ConversionStatus status)
{
    VANTLE_ASSIGN(m_converterStatus, status, converterStatusChanged);
    updateDerivedValues();
}

void AppModel::setConverterFraction(const std::optional<double>& fraction)
{
    VANTLE_ASSIGN(m_converterFraction, fraction, converterFractionChanged);
}

void AppModel::setConverterOutputBytes(const std::optional<qint64>& bytes)
{
    VANTLE_ASSIGN(m_converterOutputBytes, bytes, converterOutputBytesChanged);
}

void AppModel::setConverterMethod(const std::optional<QString>& method)
{
    VANTLE_ASSIGN(m_converterMethod, method, converterMethodChanged);
}

void AppModel::setConverterOutput(const std::optional<QUrl>& url)
{
    VANTLE_ASSIGN(m_converterOutput, url, converterOutputChanged);
}

void AppModel::setConverterError(const std::optional<QString>& message)
{
    VANTLE_ASSIGN(m_converterError, message, converterErrorChanged);
}

#undef VANTLE_ASSIGN

void AppModel::setConverterLinkedJobID(const std::optional<QUuid>& id)
{
    if (m_converterLinkedJobID == id)
        return;
    m_converterLinkedJobID = id;
    updateDerivedValues();
}

// ---- Computed values ----

void AppModel::updateDerivedValues()
{
    DerivedValues now;
    now.selectedRecipe = selectedRecipe();
    now.recipeIsModified = recipeIsModified();
    now.availableDownloadFormats = availableDownloadFormats();
    now.recipeProblem = recipeProblem();
    now.canDownload = canDownload();
    now.recipeSubtitleNotice = recipeSubtitleNotice();
    now.isDownloadActive = isDownloadActive();
    now.hasPendingYouTubeRetry = hasPendingYouTubeRetry();
    now.canConvert = canConvert();
    now.canTrashDownloadedSource = canTrashDownloadedSource();

    const DerivedValues before = std::exchange(m_derived, now);
    bool any = false;
    if (before.selectedRecipe != now.selectedRecipe || before.recipeIsModified != now.recipeIsModified) {
        any = true;
        Q_EMIT recipeSelectionChanged();
    }
    if (before.availableDownloadFormats != now.availableDownloadFormats || before.recipeProblem != now.recipeProblem ||
        before.canDownload != now.canDownload || before.recipeSubtitleNotice != now.recipeSubtitleNotice) {
        any = true;
        Q_EMIT downloadChoiceChanged();
    }
    if (before.isDownloadActive != now.isDownloadActive ||
        before.hasPendingYouTubeRetry != now.hasPendingYouTubeRetry) {
        any = true;
        Q_EMIT queueStateChanged();
    }
    if (before.canConvert != now.canConvert || before.canTrashDownloadedSource != now.canTrashDownloadedSource) {
        any = true;
        Q_EMIT converterStateChanged();
    }
    if (any)
        Q_EMIT derivedValuesChanged();
}

// ---- Download queue ----

void AppModel::requestDownloader()
{
    setDownloaderRequestID(QUuid::createUuid());
}
