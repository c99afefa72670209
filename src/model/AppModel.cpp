#include "model/AppModel.h"

#include "platform/SettingsStore.h"

#include <QDir>

namespace {

const QString downloadDirectoryKey = QStringLiteral("downloadDirectory");
const QString recipesKey = QStringLiteral("downloadRecipes.v1");
const QString defaultRecipeKey = QStringLiteral("defaultDownloadRecipe");
// Where stored recipe data that this version cannot read is kept before it is first overwritten.
const QString unreadableRecipesKey = QStringLiteral("downloadRecipes.v1.unreadable");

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
      m_clock(dependencies.clock ? std::move(dependencies.clock) : systemClock())
{
    m_analysisStartedAt = m_clock->now();
    readStoredSettings();
    // Quitting must never leave yt-dlp or ffmpeg running, whatever is under way (an analysis too).
    installQuitHook();
}

AppModel::~AppModel() = default;

void AppModel::readStoredSettings()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();

    // The download folder: initial value of both folders; nothing is written back.
    QString directory = settings.value(downloadDirectoryKey).toString();
    if (!settings.contains(downloadDirectoryKey) || directory.isEmpty())
        directory = QDir::homePath() + QStringLiteral("/Downloads");
    m_downloadDirectory = QUrl::fromLocalFile(directory);
    m_converterOutputDirectory = m_downloadDirectory;

    // Recipes: a readable list is written straight back; unreadable data stays as it is until the list
    // is first changed, and is then kept under a backup key.
    if (settings.contains(recipesKey)) {
        const QByteArray data = settings.value(recipesKey).toByteArray();
        if (const auto recipes = RecipeStore::decode(data))
            setRecipes(*recipes);
        else
            m_unreadableRecipeData = data;
    }

    // Default recipe: written back at once (upper case), or removed when it is not a valid UUID.
    std::optional<QUuid> defaultID;
    if (settings.contains(defaultRecipeKey))
        defaultID = parseUuidStrict(settings.value(defaultRecipeKey).toString());
    setDefaultRecipeID(defaultID);

    // Start-up selection of the default recipe.
    if (m_defaultRecipeID) {
        for (const DownloadRecipe& recipe : std::as_const(m_recipes)) {
            if (recipe.id == *m_defaultRecipeID) {
                selectRecipe(recipe.id);
                break;
            }
        }
    }
}

void AppModel::writeRecipesSetting()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    if (m_unreadableRecipeData) {
        if (!settings.contains(unreadableRecipesKey))
            settings.setValue(unreadableRecipesKey, *m_unreadableRecipeData);
        m_unreadableRecipeData.reset();
    }
    settings.setValue(recipesKey, RecipeStore::encode(m_recipes));
}

QString AppModel::downloadDirectoryPath() const
{
    return folderPath(m_downloadDirectory);
}

// ---- Setters the views use ----

void AppModel::setDefaultRecipeID(const std::optional<QUuid>& id)
{
    m_defaultRecipeID = id;
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    if (id)
        settings.setValue(defaultRecipeKey, uuidText(*id));
    else
        settings.remove(defaultRecipeKey);
    Q_EMIT defaultRecipeIDChanged();
}

void AppModel::setSelectedFormatID(const std::optional<QString>& id)
{
    m_selectedFormatID = id;
    Q_EMIT selectedFormatIDChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setSelectedSubtitleID(const QString& id)
{
    m_selectedSubtitleID = id;
    Q_EMIT selectedSubtitleIDChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setDownloadDirectory(const QUrl& directory)
{
    m_downloadDirectory = directory;
    platform::SettingsStore::shared().setValue(downloadDirectoryKey, folderPath(directory));
    Q_EMIT downloadDirectoryChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setConverterPreset(ConversionPreset preset)
{
    m_converterPreset = preset;
    Q_EMIT converterPresetChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setDeleteDownloadedSourceAfterConversion(bool value)
{
    m_deleteDownloadedSourceAfterConversion = value;
    Q_EMIT deleteDownloadedSourceAfterConversionChanged();
}

// ---- Private setters ----

void AppModel::setRecipes(const QList<DownloadRecipe>& recipes)
{
    m_recipes = recipes;
    writeRecipesSetting();
    Q_EMIT recipesChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setSelectedRecipeID(const std::optional<QUuid>& id)
{
    m_selectedRecipeID = id;
    Q_EMIT selectedRecipeIDChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setDownloadOptions(const RecipeOptions& options)
{
    m_downloadOptions = options;
    Q_EMIT downloadOptionsChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setAnalysisMessage(const QString& text)
{
    m_analysisMessage = text;
    Q_EMIT analysisMessageChanged();
}

void AppModel::setAnalysisStartedAt(const QDateTime& date)
{
    m_analysisStartedAt = date;
    Q_EMIT analysisStartedAtChanged();
}

void AppModel::setIsAnalyzing(bool value)
{
    m_isAnalyzing = value;
    Q_EMIT isAnalyzingChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setAnalysisError(const std::optional<QString>& message)
{
    m_analysisError = message;
    Q_EMIT analysisErrorChanged();
}

void AppModel::setAnalysisNeedsSession(bool value)
{
    m_analysisNeedsSession = value;
    Q_EMIT analysisNeedsSessionChanged();
}

void AppModel::setVideo(const std::optional<VideoInfo>& video)
{
    m_video = video;
    Q_EMIT videoChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setAnalyzedVideo(const std::optional<VideoInfo>& video, const std::optional<QUrl>& url)
{
    m_analyzedURL = url;
    setVideo(video);
}

void AppModel::setAudioOnly(bool value)
{
    m_audioOnly = value;
    Q_EMIT audioOnlyChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setJobs(const QList<DownloadJob>& jobs)
{
    m_jobs = jobs;
    Q_EMIT jobsChanged();
}

void AppModel::setDownloadQueueNeedsSession(bool value)
{
    m_downloadQueueNeedsSession = value;
    Q_EMIT downloadQueueNeedsSessionChanged();
}

void AppModel::setDownloaderRequestID(const QUuid& id)
{
    m_downloaderRequestID = id;
    Q_EMIT downloaderRequestIDChanged();
}

void AppModel::setConverterInput(const std::optional<QUrl>& url)
{
    m_converterInput = url;
    Q_EMIT converterInputChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setConverterInfo(const std::optional<ConversionMediaInfo>& info)
{
    m_converterInfo = info;
    Q_EMIT converterInfoChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setConverterOutputDirectory(const QUrl& directory)
{
    m_converterOutputDirectory = directory;
    Q_EMIT converterOutputDirectoryChanged();
}

void AppModel::setIsInspectingConverterFile(bool value)
{
    m_isInspectingConverterFile = value;
    Q_EMIT isInspectingConverterFileChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setConverterStatus(ConversionStatus status)
{
    m_converterStatus = status;
    Q_EMIT converterStatusChanged();
    Q_EMIT derivedValuesChanged();
}

void AppModel::setConverterFraction(const std::optional<double>& fraction)
{
    m_converterFraction = fraction;
    Q_EMIT converterFractionChanged();
}

void AppModel::setConverterOutputBytes(const std::optional<qint64>& bytes)
{
    m_converterOutputBytes = bytes;
    Q_EMIT converterOutputBytesChanged();
}

void AppModel::setConverterMethod(const std::optional<QString>& method)
{
    m_converterMethod = method;
    Q_EMIT converterMethodChanged();
}

void AppModel::setConverterOutput(const std::optional<QUrl>& url)
{
    m_converterOutput = url;
    Q_EMIT converterOutputChanged();
}

void AppModel::setConverterError(const std::optional<QString>& message)
{
    m_converterError = message;
    Q_EMIT converterErrorChanged();
}

void AppModel::setConverterLinkedJobID(const std::optional<QUuid>& id)
{
    m_converterLinkedJobID = id;
    Q_EMIT derivedValuesChanged();
}

// ---- Download queue ----

void AppModel::requestDownloader()
{
    setDownloaderRequestID(QUuid::createUuid());
}
