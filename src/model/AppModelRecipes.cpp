// The recipe operations of the model: the recipe in use, quality and caption choice, audio or video,
// the page's warnings, and saving, duplicating and deleting recipes.
#include "model/AppModel.h"

#include <algorithm>

namespace {

QUrl folderURL(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace

std::optional<DownloadRecipe> AppModel::selectedRecipe() const
{
    if (!m_selectedRecipeID)
        return std::nullopt;
    for (const DownloadRecipe& recipe : m_recipes) {
        if (recipe.id == *m_selectedRecipeID)
            return recipe;
    }
    return std::nullopt;
}

bool AppModel::recipeIsModified() const
{
    const auto recipe = selectedRecipe();
    if (!recipe)
        return false;
    if (m_downloadOptions != recipe->options)
        return true;
    return recipe->folderPath != downloadDirectoryPath();
}

QList<VideoFormat> AppModel::availableDownloadFormats() const
{
    if (!m_video)
        return {};
    return m_downloadOptions.availableFormats(*m_video);
}

std::optional<QString> AppModel::recipeProblem() const
{
    if (!m_video)
        return std::nullopt;
    const bool capped = m_downloadOptions.hasSizeCap();
    if (m_audioOnly) {
        if (capped)
            return QStringLiteral("MP3 size depends on encoding. Remove the size limit to download audio.");
        return std::nullopt;
    }
    if (m_selectedFormatID) {
        for (const VideoFormat& format : m_video->recipeFormats) {
            if (format.id == *m_selectedFormatID) {
                if (m_downloadOptions.matches(format))
                    return std::nullopt;
                break;
            }
        }
    }
    if (capped) {
        return QStringLiteral("No matching format has a confirmed source size below your limit. Increase or "
                              "remove the size limit in Adjust.");
    }
    return QStringLiteral("No format matches this recipe. Change the quality or file type in Adjust.");
}

bool AppModel::canDownload() const
{
    return m_video && m_analyzedURL && !m_isAnalyzing && !recipeProblem();
}

std::optional<QString> AppModel::recipeSubtitleNotice() const
{
    if (!m_video || m_downloadOptions.subtitleLanguage.isEmpty() || m_selectedSubtitleID != QStringLiteral("none"))
        return std::nullopt;
    return m_downloadOptions.subtitleLanguage.toUpper() +
           QStringLiteral(" subtitles aren\u2019t available. This download will have no subtitles.");
}

void AppModel::applyDownloadOptions()
{
    // 1. Audio only: an MP3 recipe, or a custom download of a link that offers no video format.
    const bool noVideoFormats = m_video && m_video->recipeFormats.isEmpty();
    const bool audio = m_downloadOptions.fileType == RecipeFileType::mp3 || (noVideoFormats && !m_selectedRecipeID);
    setAudioOnly(audio);

    // 2. A custom download that turned audio only saves MP3, unless a size cap asks the user to act.
    if (audio && !m_selectedRecipeID && !m_downloadOptions.hasSizeCap()) {
        RecipeOptions options = m_downloadOptions;
        options.fileType = RecipeFileType::mp3;
        setDownloadOptions(options);
    }

    // 3. The best offered quality.
    const QList<VideoFormat> formats = availableDownloadFormats();
    setSelectedFormatID(formats.isEmpty() ? std::nullopt : std::optional<QString>(formats.first().id));

    // 4, 5. The caption track by language: people before automatic, then by code.
    QString subtitle = QStringLiteral("none");
    const QString language = m_downloadOptions.subtitleLanguage.toLower();
    if (!language.isEmpty() && m_video) {
        QList<SubtitleTrack> candidates;
        for (const SubtitleTrack& track : m_video->subtitleTracks) {
            const QString code = track.code.toLower();
            if (code == language || code.startsWith(language + QLatin1Char('-')))
                candidates.append(track);
        }
        std::stable_sort(candidates.begin(), candidates.end(), [](const SubtitleTrack& a, const SubtitleTrack& b) {
            if (a.automatic != b.automatic)
                return !a.automatic;
            return a.code < b.code;
        });
        if (!candidates.isEmpty())
            subtitle = candidates.first().id();
    }
    setSelectedSubtitleID(subtitle);
}

void AppModel::selectRecipe(const std::optional<QUuid>& id)
{
    m_settingsBeforeOneOffAdjustment.reset();
    setSelectedRecipeID(id);
    if (const auto recipe = selectedRecipe()) {
        setDownloadDirectory(folderURL(recipe->folderPath));
        setDownloadOptions(recipe->options);
    } else {
        setDownloadOptions(RecipeOptions());
    }
    applyDownloadOptions();
}

void AppModel::useAudioOnly()
{
    RecipeOptions options = m_downloadOptions;
    options.fileType = RecipeFileType::mp3;
    options.maximumMB.reset();
    setDownloadOptions(options);
    setAudioOnly(true);
}

void AppModel::useVideo()
{
    if (m_downloadOptions.fileType == RecipeFileType::mp3) {
        RecipeOptions options = m_downloadOptions;
        options.fileType = RecipeFileType::original;
        setDownloadOptions(options);
    }
    setAudioOnly(false);
    const QList<VideoFormat> formats = availableDownloadFormats();
    const bool stillOffered =
        m_selectedFormatID &&
        std::any_of(formats.begin(), formats.end(), [&](const VideoFormat& f) { return f.id == *m_selectedFormatID; });
    if (!stillOffered)
        setSelectedFormatID(formats.isEmpty() ? std::nullopt : std::optional<QString>(formats.first().id));
}

void AppModel::saveRecipe(const DownloadRecipe& recipe)
{
    QList<DownloadRecipe> recipes = m_recipes;
    const auto existing =
        std::find_if(recipes.begin(), recipes.end(), [&](const DownloadRecipe& r) { return r.id == recipe.id; });
    if (existing != recipes.end())
        *existing = recipe;
    else
        recipes.append(recipe);
    setRecipes(recipes);
    if (m_selectedRecipeID == recipe.id)
        selectRecipe(recipe.id);
}

void AppModel::duplicateRecipe(const DownloadRecipe& recipe)
{
    DownloadRecipe copy = recipe;
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" copy");
    saveRecipe(copy);
}

void AppModel::deleteRecipe(const DownloadRecipe& recipe)
{
    const QUuid id = recipe.id;
    QList<DownloadRecipe> recipes = m_recipes;
    recipes.removeIf([&](const DownloadRecipe& r) { return r.id == id; });
    setRecipes(recipes);
    if (m_defaultRecipeID == id)
        setDefaultRecipeID(std::nullopt);
    if (m_selectedRecipeID == id)
        selectRecipe(std::nullopt);
}

void AppModel::applyOnce(const DownloadRecipe& adjusted)
{
    if (!m_settingsBeforeOneOffAdjustment)
        m_settingsBeforeOneOffAdjustment = OptionsSnapshot{m_downloadOptions, m_downloadDirectory};
    setDownloadDirectory(folderURL(adjusted.folderPath));
    setDownloadOptions(adjusted.options);
    applyDownloadOptions();
}
