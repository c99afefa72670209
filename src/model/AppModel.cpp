#include "model/AppModel.h"

#include "model/YouTubeSignInModel.h"
#include "platform/SetIfChanged.h"

#include <utility>

AppModel::AppModel(QObject* parent) : AppModel(Dependencies{}, parent) {}

AppModel::AppModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_engine(dependencies.engine ? std::move(dependencies.engine) : makeRealMediaEngine()),
      m_clock(dependencies.clock ? std::move(dependencies.clock) : systemClock()),
      m_analysis(new LinkAnalysisModel(m_engine, m_clock, this)), m_recipeSelection(new RecipeSelectionModel(this)),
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

    // The options in force feed the download choice; new ones are applied to the shown video.
    connect(m_recipeSelection, &RecipeSelectionModel::downloadOptionsChanged, this, &AppModel::updateDerivedValues);
    connect(m_recipeSelection, &RecipeSelectionModel::optionsApplied, this, &AppModel::applyDownloadOptions);
    connect(m_recipeSelection, &RecipeSelectionModel::recipeSelectionChanged, this, &AppModel::derivedValuesChanged);

    connect(m_converter, &ConverterModel::workStarting, this, [this] { installQuitHook(); });
    connect(m_converter, &ConverterModel::converterStateChanged, this, &AppModel::derivedValuesChanged);
    connect(m_converter, &ConverterModel::linkedJobConverted, m_queue, &DownloadQueueModel::showConvertedFile);

    // The converter starts in the stored download folder; then the stored default recipe is put in use.
    m_converter->setConverterOutputDirectory(m_recipeSelection->downloadDirectory());
    if (const auto id = m_recipeSelection->defaultRecipeID(); id && m_recipeSelection->recipe(*id))
        m_recipeSelection->selectRecipe(*id);
    updateDerivedValues();
    // Quitting must never leave yt-dlp or ffmpeg running, whatever is under way (an analysis too).
    installQuitHook();
}

AppModel::~AppModel() = default;

// ---- Setters the views use ----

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

// ---- Private setters ----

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
    now.availableDownloadFormats = availableDownloadFormats();
    now.recipeProblem = recipeProblem();
    now.canDownload = canDownload();
    now.recipeSubtitleNotice = recipeSubtitleNotice();
    now.isDownloadActive = m_queue->isDownloadActive();
    now.hasPendingYouTubeRetry = hasPendingYouTubeRetry();

    const DerivedValues before = std::exchange(m_derived, now);
    bool any = false;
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
