/*
 * Turns a starter into its texts, its symbol and a ready-made recipe. recipe() takes name and
 * symbol from title() and symbol(), so a card and the recipe it opens agree. The subtitles are
 * written by hand and have to be changed along with the numbers in recipe().
 */
#include "views/downloads/RecipeStarter.h"

namespace recipestarters {

QString title(RecipeStarter starter)
{
    switch (starter) {
    case RecipeStarter::everyday:
        return QStringLiteral("Everyday");
    case RecipeStarter::small:
        return QStringLiteral("Small & light");
    case RecipeStarter::audio:
        return QStringLiteral("Just the audio");
    }
    return QString();
}

// These names are also among RecipeEditor::iconChoices(), so the editor finds them without adding
// an entry.
QString symbol(RecipeStarter starter)
{
    switch (starter) {
    case RecipeStarter::everyday:
        return QStringLiteral("film");
    case RecipeStarter::small:
        return QStringLiteral("leaf");
    case RecipeStarter::audio:
        return QStringLiteral("music.note");
    }
    return QString();
}

QString subtitle(RecipeStarter starter)
{
    switch (starter) {
    case RecipeStarter::everyday:
        return QStringLiteral("1080p · MP4");
    case RecipeStarter::small:
        return QStringLiteral("720p · Under 100 MB");
    case RecipeStarter::audio:
        return QStringLiteral("MP3 soundtrack");
    }
    return QString();
}

DownloadRecipe recipe(RecipeStarter starter, const QString& folder)
{
    DownloadRecipe made;
    made.id = QUuid::createUuid();
    made.name = title(starter);
    made.symbol = symbol(starter);
    made.folderPath = folder;
    // The options start from their defaults and each case sets only what differs. Only the small
    // starter sets a size cap: 720 and 100 match its "720p · Under 100 MB".
    made.options = RecipeOptions();
    switch (starter) {
    case RecipeStarter::everyday:
        made.options.maximumHeight = 1080;
        made.options.fileType = RecipeFileType::mp4;
        break;
    case RecipeStarter::small:
        made.options.maximumHeight = 720;
        made.options.fileType = RecipeFileType::mp4;
        made.options.maximumMB = 100;
        break;
    case RecipeStarter::audio:
        made.options.maximumHeight = 0;
        made.options.fileType = RecipeFileType::mp3;
        break;
    }
    return made;
}

} // namespace recipestarters
