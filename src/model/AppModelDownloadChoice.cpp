// The choice for the analysed video: quality, audio or video and caption track chosen by the options in
// force (the recipe selection's), and the page's warnings about that choice.
#include "model/AppModel.h"

#include <algorithm>

QList<VideoFormat> AppModel::availableDownloadFormats() const
{
    if (!m_analysis->video())
        return {};
    return m_recipeSelection->downloadOptions().availableFormats(*m_analysis->video());
}

std::optional<QString> AppModel::recipeProblem() const
{
    if (!m_analysis->video())
        return std::nullopt;
    const RecipeOptions& options = m_recipeSelection->downloadOptions();
    const bool capped = options.hasSizeCap();
    if (m_audioOnly) {
        if (capped)
            return QStringLiteral("MP3 size depends on encoding. Remove the size limit to download audio.");
        return std::nullopt;
    }
    if (m_selectedFormatID) {
        for (const VideoFormat& format : m_analysis->video()->recipeFormats) {
            if (format.id == *m_selectedFormatID) {
                if (options.matches(format))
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
    const QString& language = m_recipeSelection->downloadOptions().subtitleLanguage;
    if (!m_analysis->video() || language.isEmpty() || m_selectedSubtitleID != QStringLiteral("none"))
        return std::nullopt;
    return language.toUpper() +
           QStringLiteral(" subtitles aren\u2019t available. This download will have no subtitles.");
}

void AppModel::applyDownloadOptions()
{
    // 1. Audio only: an MP3 recipe, or a custom download of a link that offers no video format.
    const bool noVideoFormats = m_analysis->video() && m_analysis->video()->recipeFormats.isEmpty();
    const bool audio = m_recipeSelection->downloadOptions().fileType == RecipeFileType::mp3 ||
                       (noVideoFormats && !m_recipeSelection->selectedRecipeID());
    setAudioOnly(audio);

    // 2. A custom download that turned audio only saves MP3, unless a size cap asks the user to act.
    if (audio && !m_recipeSelection->selectedRecipeID() && !m_recipeSelection->downloadOptions().hasSizeCap()) {
        RecipeOptions options = m_recipeSelection->downloadOptions();
        options.fileType = RecipeFileType::mp3;
        m_recipeSelection->setDownloadOptions(options);
    }

    // 3. The best offered quality.
    const QList<VideoFormat> formats = availableDownloadFormats();
    setSelectedFormatID(formats.isEmpty() ? std::nullopt : std::optional<QString>(formats.first().id));

    // 4, 5. The caption track by language: people before automatic, then by code.
    std::optional<SubtitleTrack> track;
    if (m_analysis->video())
        track = RecipeSelectionModel::trackForLanguage(m_analysis->video()->subtitleTracks,
                                                       m_recipeSelection->downloadOptions().subtitleLanguage);
    setSelectedSubtitleID(track ? track->id() : QStringLiteral("none"));
}

void AppModel::useAudioOnly()
{
    RecipeOptions options = m_recipeSelection->downloadOptions();
    options.fileType = RecipeFileType::mp3;
    options.maximumMB.reset();
    m_recipeSelection->setDownloadOptions(options);
    setAudioOnly(true);
}

void AppModel::useVideo()
{
    if (m_recipeSelection->downloadOptions().fileType == RecipeFileType::mp3) {
        RecipeOptions options = m_recipeSelection->downloadOptions();
        options.fileType = RecipeFileType::original;
        m_recipeSelection->setDownloadOptions(options);
    }
    setAudioOnly(false);
    const QList<VideoFormat> formats = availableDownloadFormats();
    const bool stillOffered =
        m_selectedFormatID &&
        std::any_of(formats.begin(), formats.end(), [&](const VideoFormat& f) { return f.id == *m_selectedFormatID; });
    if (!stillOffered)
        setSelectedFormatID(formats.isEmpty() ? std::nullopt : std::optional<QString>(formats.first().id));
}
