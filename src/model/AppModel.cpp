#include "model/AppModel.h"

#include "model/YouTubeSignInModel.h"
#include "platform/SetIfChanged.h"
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
      m_analysis(new LinkAnalysisModel(m_engine, m_clock, this)), m_recipeSelection(new RecipeSelectionPart(this)),
      m_queue(new DownloadQueueModel(m_engine, m_clock, this)), m_converter(new ConverterModel(m_engine, this)),
      m_signIn(new YouTubeSignInModel(this))
{
    // The queue's state feeds the pending sign-in retry; quitting stops a run it starts.
    connect(m_queue, &DownloadQueueModel::runStarting, this, [this] { installQuitHook(); });
    connect(m_queue, &DownloadQueueModel::queueStateChanged, this, &AppModel::updateDerivedValues);

    // The analysis area feeds the download choice and the pending sign-in retry; a shown video gets
    // the options in force applied.
    for (auto signal : {&LinkAnalysisModel::isAnalyzingChanged, &LinkAnalysisModel::analysisNeedsSessionChanged,
                        &LinkAnalysisModel::videoChanged})
        connect(m_analysis, signal, this, &AppModel::updateDerivedValues);
    connect(m_analysis, &LinkAnalysisModel::videoShown, this, &AppModel::applyDownloadOptions);

    connect(m_converter, &ConverterModel::workStarting, this, [this] { installQuitHook(); });
    connect(m_converter, &ConverterModel::converterStateChanged, this, &AppModel::derivedValuesChanged);
    connect(m_converter, &ConverterModel::linkedJobConverted, m_queue, &DownloadQueueModel::showConvertedFile);

    readStoredSettings();
    updateDerivedValues();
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
    m_converter->setConverterOutputDirectory(m_downloadDirectory);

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
    if (!platform::setIfChanged(m_selectedFormatID, id))
        return;
    Q_EMIT selectedFormatIDChanged();
    updateDerivedValues();
}

void AppModel::setSelectedSubtitleID(const QString& id)
{
    if (!platform::setIfChanged(m_selectedSubtitleID, id))
        return;
    Q_EMIT selectedSubtitleIDChanged();
    updateDerivedValues();
}

void AppModel::setDownloadDirectory(const QUrl& directory)
{
    platform::SettingsStore::shared().setValue(downloadDirectoryKey, folderPath(directory));
    if (!platform::setIfChanged(m_downloadDirectory, directory))
        return;
    Q_EMIT downloadDirectoryChanged();
    updateDerivedValues();
}

// ---- Private setters ----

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

void AppModel::setAudioOnly(bool value)
{
    if (!platform::setIfChanged(m_audioOnly, value))
        return;
    Q_EMIT audioOnlyChanged();
    updateDerivedValues();
}

void AppModel::setDownloaderRequestID(const QUuid& id)
{
    if (!platform::setIfChanged(m_downloaderRequestID, id))
        return;
    Q_EMIT downloaderRequestIDChanged();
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
    now.isDownloadActive = m_queue->isDownloadActive();
    now.hasPendingYouTubeRetry = hasPendingYouTubeRetry();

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
    if (before.hasPendingYouTubeRetry != now.hasPendingYouTubeRetry) {
        any = true;
        Q_EMIT signInRetryChanged();
    }
    if (before.isDownloadActive != now.isDownloadActive)
        any = true;
    if (any)
        Q_EMIT derivedValuesChanged();
}

// ---- Download queue ----

void AppModel::requestDownloader()
{
    setDownloaderRequestID(QUuid::createUuid());
}
