// The recipe operations of the model: the recipe in use, quality and caption choice, audio or video,
// the page's warnings, and saving, duplicating and deleting recipes. The recipes, the recipe in use, the
// page's options and the one-off snapshot belong to RecipeSelectionPart; what is done here joins them
// with the analysed video and the download folder.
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
    return m_recipeSelection->selectedRecipe();
}

bool AppModel::recipeIsModified() const
{
    return m_recipeSelection->isModified(downloadDirectoryPath());
}

QList<VideoFormat> AppModel::availableDownloadFormats() const
{
    if (!m_analysis->video())
        return {};
    return downloadOptions().availableFormats(*m_analysis->video());
}

std::optional<QString> AppModel::recipeProblem() const
{
    if (!m_analysis->video())
        return std::nullopt;
    const bool capped = downloadOptions().hasSizeCap();
    if (m_audioOnly) {
        if (capped)
            return QStringLiteral("MP3 size depends on encoding. Remove the size limit to download audio.");
        return std::nullopt;
    }
    if (m_selectedFormatID) {
        for (const VideoFormat& format : m_analysis->video()->recipeFormats) {
            if (format.id == *m_selectedFormatID) {
                if (downloadOptions().matches(format))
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
    return m_analysis->video() && m_analysis->analyzedURL() && !m_analysis->isAnalyzing() && !recipeProblem();
}

std::optional<QString> AppModel::recipeSubtitleNotice() const
{
    if (!m_analysis->video() || downloadOptions().subtitleLanguage.isEmpty() ||
        m_selectedSubtitleID != QStringLiteral("none"))
        return std::nullopt;
    return downloadOptions().subtitleLanguage.toUpper() +
           QStringLiteral(" subtitles aren\u2019t available. This download will have no subtitles.");
}

void AppModel::applyDownloadOptions()
{
    // 1. Audio only: an MP3 recipe, or a custom download of a link that offers no video format.
    const bool noVideoFormats = m_analysis->video() && m_analysis->video()->recipeFormats.isEmpty();
    const bool audio = downloadOptions().fileType == RecipeFileType::mp3 || (noVideoFormats && !selectedRecipeID());
    setAudioOnly(audio);

    // 2. A custom download that turned audio only saves MP3, unless a size cap asks the user to act.
    if (audio && !selectedRecipeID() && !downloadOptions().hasSizeCap()) {
        RecipeOptions options = downloadOptions();
        options.fileType = RecipeFileType::mp3;
        setDownloadOptions(options);
    }

    // 3. The best offered quality.
    const QList<VideoFormat> formats = availableDownloadFormats();
    setSelectedFormatID(formats.isEmpty() ? std::nullopt : std::optional<QString>(formats.first().id));

    // 4, 5. The caption track by language: people before automatic, then by code.
    std::optional<SubtitleTrack> track;
    if (m_analysis->video())
        track = RecipeSelectionPart::trackForLanguage(m_analysis->video()->subtitleTracks,
                                                      downloadOptions().subtitleLanguage);
    setSelectedSubtitleID(track ? track->id() : QStringLiteral("none"));
}

void AppModel::selectRecipe(const std::optional<QUuid>& id)
{
    m_recipeSelection->forgetOneOff();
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
    RecipeOptions options = downloadOptions();
    options.fileType = RecipeFileType::mp3;
    options.maximumMB.reset();
    setDownloadOptions(options);
    setAudioOnly(true);
}

void AppModel::useVideo()
{
    if (downloadOptions().fileType == RecipeFileType::mp3) {
        RecipeOptions options = downloadOptions();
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
    setRecipes(m_recipeSelection->withSaved(recipe));
    if (selectedRecipeID() == recipe.id)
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
    setRecipes(m_recipeSelection->without(id));
    if (defaultRecipeID() == id)
        setDefaultRecipeID(std::nullopt);
    if (selectedRecipeID() == id)
        selectRecipe(std::nullopt);
}

void AppModel::applyOnce(const DownloadRecipe& adjusted)
{
    m_recipeSelection->beginOneOff(OptionsSnapshot{downloadOptions(), m_downloadDirectory});
    setDownloadDirectory(folderURL(adjusted.folderPath));
    setDownloadOptions(adjusted.options);
    applyDownloadOptions();
}
