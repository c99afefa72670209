#pragma once

#include "model/Recipes.h"

#include <QString>

// The three built-in starting points of a new recipe, in the order of their cards.
enum class RecipeStarter { everyday, small, audio };

namespace recipestarters {
inline constexpr RecipeStarter allCases[] = {RecipeStarter::everyday, RecipeStarter::small, RecipeStarter::audio};
QString title(RecipeStarter starter);    // "Everyday", "Small & light", "Just the audio"
QString symbol(RecipeStarter starter);   // "film", "leaf", "music.note"
QString subtitle(RecipeStarter starter); // "1080p · MP4", "720p · Under 100 MB", "MP3 soundtrack"
// A new recipe (new id) named after the starter, saving into `folder`.
DownloadRecipe recipe(RecipeStarter starter, const QString& folder);
} // namespace recipestarters
