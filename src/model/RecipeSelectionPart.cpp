/*
 * Holds the recipe list, the selection, the options and the one-off snapshot, and tells its caller
 * about changes through return values instead of signals. The constructor loads nothing, so
 * readStoredSettings() has to run before the stored recipes are there. withSaved() and without()
 * merely compute a new list; it takes effect and reaches the settings when the caller passes it to
 * setRecipes(). The download folder is not kept here, which is why isModified() and beginOneOff()
 * receive it from outside.
 */
#include "model/RecipeSelectionPart.h"

#include "platform/SetIfChanged.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <utility>

namespace {

const QString recipesKey = platform::settingskeys::downloadRecipes;
const QString defaultRecipeKey = platform::settingskeys::defaultDownloadRecipe;
// Where stored recipe data that this version cannot read is kept before it is first overwritten.
const QString unreadableRecipesKey = platform::settingskeys::unreadableDownloadRecipes;

} // namespace

RecipeSelectionPart::RecipeSelectionPart(QObject* parent) : QObject(parent) {}

void RecipeSelectionPart::readStoredSettings()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    if (settings.contains(recipesKey)) {
        const QByteArray data = settings.value(recipesKey).toByteArray();
        // A decoded list goes through setRecipes() and is thus encoded again. Data that fails to
        // decode leaves m_recipes as it was and the setting untouched until the next write.
        if (const auto recipes = RecipeStore::decode(data))
            setRecipes(*recipes);
        else
            m_unreadableRecipeData = data;
    }
    std::optional<QUuid> defaultID;
    if (settings.contains(defaultRecipeKey))
        defaultID = parseUuidStrict(settings.value(defaultRecipeKey).toString());
    setDefaultRecipeID(defaultID);
}

void RecipeSelectionPart::writeRecipesSetting()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    // The unread data is backed up before the last line overwrites it. A backup that already
    // exists stays, and the reset limits this step to the first write.
    if (m_unreadableRecipeData) {
        if (!settings.contains(unreadableRecipesKey))
            settings.setValue(unreadableRecipesKey, *m_unreadableRecipeData);
        m_unreadableRecipeData.reset();
    }
    settings.setValue(recipesKey, RecipeStore::encode(m_recipes));
}

bool RecipeSelectionPart::setRecipes(const QList<DownloadRecipe>& recipes)
{
    // The member has to change first, because writeRecipesSetting() encodes m_recipes. The write
    // happens even when the result is false.
    const bool changed = platform::setIfChanged(m_recipes, recipes);
    writeRecipesSetting();
    return changed;
}

bool RecipeSelectionPart::setDefaultRecipeID(const std::optional<QUuid>& id)
{
    // Written at every assignment (also of an equal value: it normalises the stored text).
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    if (id)
        settings.setValue(defaultRecipeKey, uuidText(*id));
    else
        settings.remove(defaultRecipeKey);
    return platform::setIfChanged(m_defaultRecipeID, id);
}

bool RecipeSelectionPart::setSelectedRecipeID(const std::optional<QUuid>& id)
{
    return platform::setIfChanged(m_selectedRecipeID, id);
}

bool RecipeSelectionPart::setOptions(const RecipeOptions& options)
{
    return platform::setIfChanged(m_options, options);
}

std::optional<DownloadRecipe> RecipeSelectionPart::recipe(const QUuid& id) const
{
    for (const DownloadRecipe& recipe : m_recipes) {
        if (recipe.id == id)
            return recipe;
    }
    return std::nullopt;
}

std::optional<DownloadRecipe> RecipeSelectionPart::selectedRecipe() const
{
    if (!m_selectedRecipeID)
        return std::nullopt;
    return recipe(*m_selectedRecipeID);
}

bool RecipeSelectionPart::isModified(const QString& folderPath) const
{
    const auto recipe = selectedRecipe();
    if (!recipe)
        return false;
    // The folder is compared as plain text, so the caller must pass it in the same form as the
    // recipe stores it.
    return m_options != recipe->options || recipe->folderPath != folderPath;
}

QList<DownloadRecipe> RecipeSelectionPart::withSaved(const DownloadRecipe& recipe) const
{
    QList<DownloadRecipe> recipes = m_recipes;
    const auto existing =
        std::find_if(recipes.begin(), recipes.end(), [&](const DownloadRecipe& r) { return r.id == recipe.id; });
    // A replaced recipe keeps its position in the list; a new one goes to the end.
    if (existing != recipes.end())
        *existing = recipe;
    else
        recipes.append(recipe);
    return recipes;
}

QList<DownloadRecipe> RecipeSelectionPart::without(const QUuid& id) const
{
    QList<DownloadRecipe> recipes = m_recipes;
    // An unknown id yields an equal list. A default or selected id that names the removed recipe
    // is left for the caller to clear.
    recipes.removeIf([&](const DownloadRecipe& r) { return r.id == id; });
    return recipes;
}

void RecipeSelectionPart::beginOneOff(const OptionsSnapshot& before)
{
    // After beginOneOff(A) and beginOneOff(B), takeOneOff() returns A, the state before the first
    // adjustment.
    if (!m_snapshot)
        m_snapshot = before;
}

std::optional<RecipeSelectionPart::OptionsSnapshot> RecipeSelectionPart::takeOneOff()
{
    // Reading and clearing in one step means a second call returns nothing until another
    // adjustment begins.
    return std::exchange(m_snapshot, std::nullopt);
}

std::optional<SubtitleTrack> RecipeSelectionPart::trackForLanguage(const QList<SubtitleTrack>& tracks,
                                                                   const QString& language)
{
    const QString wanted = language.toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    QList<SubtitleTrack> candidates;
    for (const SubtitleTrack& track : tracks) {
        const QString code = track.code.toLower();
        // With "en", this accepts "en" and "en-GB" but not "eng"; case does not matter, as both
        // sides are lowered.
        if (code == wanted || code.startsWith(wanted + QLatin1Char('-')))
            candidates.append(track);
    }
    // A manual "en-US" is placed before an automatic "en", because the automatic flag is compared
    // before the code.
    std::stable_sort(candidates.begin(), candidates.end(), [](const SubtitleTrack& a, const SubtitleTrack& b) {
        if (a.automatic != b.automatic)
            return !a.automatic;
        return a.code < b.code;
    });
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}
