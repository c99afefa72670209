/*
 * Keeps the choices for the next download in memory, writes the stored ones to the settings and
 * announces changes through signals. The public operations build on the setters: a setter compares
 * old and new value, emits its own signal on a change and, where the derived values depend on it,
 * ends in updateDerivedValues(), which compares them with the copies last published. Operations
 * that put new options in force emit optionsApplied() last, when recipe, folder and options
 * already agree. A one-off adjustment parks the previous options and folder in m_snapshot until it
 * is finished or a recipe is selected.
 */
#include "model/RecipeSelectionModel.h"

#include "platform/DesktopServices.h"
#include "platform/SetIfChanged.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {

const QString downloadDirectoryKey = platform::settingskeys::downloadDirectory;
const QString recipesKey = platform::settingskeys::downloadRecipes;
const QString defaultRecipeKey = platform::settingskeys::defaultDownloadRecipe;
// Where stored recipe data that this version cannot read is kept before it is first overwritten.
const QString unreadableRecipesKey = platform::settingskeys::unreadableDownloadRecipes;

} // namespace

RecipeSelectionModel::RecipeSelectionModel(QObject* parent) : QObject(parent)
{
    // The fields must be loaded before the derived values are computed from them. No recipe is
    // selected yet, so the published values keep their initial state.
    readStoredSettings();
    updateDerivedValues();
}

void RecipeSelectionModel::readStoredSettings()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();

    // The download folder: nothing is written back.
    QString directory = settings.value(downloadDirectoryKey).toString();
    // An empty stored path counts as missing, because an empty folder would give an unusable URL.
    if (!settings.contains(downloadDirectoryKey) || directory.isEmpty())
        directory = QDir::homePath() + QStringLiteral("/Downloads");
    m_downloadDirectory = QUrl::fromLocalFile(directory);

    if (settings.contains(recipesKey)) {
        const QByteArray data = settings.value(recipesKey).toByteArray();
        // Taken as stored, with nothing written back: a start changes nothing on the disk.
        if (const auto recipes = RecipeStore::decode(data))
            m_recipes = *recipes;
        else
            m_unreadableRecipeData = data;
    }
    std::optional<QUuid> defaultID;
    if (settings.contains(defaultRecipeKey))
        defaultID = parseUuidStrict(settings.value(defaultRecipeKey).toString());
    // Goes through the setter, so text that fails the strict parse removes the setting. The id is
    // not looked up in m_recipes and may name a recipe that is not in the list.
    setDefaultRecipeID(defaultID);
}

void RecipeSelectionModel::writeRecipesSetting()
{
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    // The backup has to come before the write below, which replaces the stored original. An
    // existing backup is kept rather than replaced, and the reset makes later writes skip this
    // step.
    if (m_unreadableRecipeData) {
        if (!settings.contains(unreadableRecipesKey))
            settings.setValue(unreadableRecipesKey, *m_unreadableRecipeData);
        m_unreadableRecipeData.reset();
    }
    settings.setValue(recipesKey, RecipeStore::encode(m_recipes));
}

// ---- Setters ----

void RecipeSelectionModel::setRecipes(const QList<DownloadRecipe>& recipes)
{
    // m_recipes is assigned first because writeRecipesSetting() encodes the member, not the
    // argument.
    const bool changed = platform::setIfChanged(m_recipes, recipes);
    // The setting is written at every assignment.
    writeRecipesSetting();
    if (!changed)
        return;
    Q_EMIT recipesChanged();
    updateDerivedValues();
}

void RecipeSelectionModel::setDefaultRecipeID(const std::optional<QUuid>& id)
{
    // Written at every assignment (also of an equal value: it normalises the stored text).
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    if (id)
        settings.setValue(defaultRecipeKey, uuidText(*id));
    else
        settings.remove(defaultRecipeKey);
    if (platform::setIfChanged(m_defaultRecipeID, id))
        Q_EMIT defaultRecipeIDChanged();
}

void RecipeSelectionModel::setSelectedRecipeID(const std::optional<QUuid>& id)
{
    // The selection has no setting of its own, so an equal id can return at once with nothing to
    // write.
    if (!platform::setIfChanged(m_selectedRecipeID, id))
        return;
    Q_EMIT selectedRecipeIDChanged();
    updateDerivedValues();
}

void RecipeSelectionModel::setDownloadOptions(const RecipeOptions& options)
{
    if (!platform::setIfChanged(m_options, options))
        return;
    Q_EMIT downloadOptionsChanged();
    updateDerivedValues();
}

void RecipeSelectionModel::setDownloadDirectory(const QUrl& directory)
{
    // Stored before the comparison, so an equal value is written too. URLs that differ just by a
    // trailing slash store the same text but still count as a change below.
    platform::SettingsStore::shared().setValue(downloadDirectoryKey, folderPath(directory));
    if (!platform::setIfChanged(m_downloadDirectory, directory))
        return;
    Q_EMIT downloadDirectoryChanged();
    updateDerivedValues();
}

QString RecipeSelectionModel::folderPath(const QUrl& folder)
{
    // A URL that is not a local file falls back to its path part. The size check keeps the root:
    // "/home/me//" becomes "/home/me", while "/" stays "/".
    QString path = folder.isLocalFile() ? folder.toLocalFile() : folder.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString RecipeSelectionModel::downloadDirectoryPath() const
{
    return folderPath(m_downloadDirectory);
}

// ---- Derived values ----

std::optional<DownloadRecipe> RecipeSelectionModel::recipe(const QUuid& id) const
{
    for (const DownloadRecipe& recipe : m_recipes) {
        if (recipe.id == id)
            return recipe;
    }
    return std::nullopt;
}

std::optional<DownloadRecipe> RecipeSelectionModel::selectedRecipe() const
{
    if (!m_selectedRecipeID)
        return std::nullopt;
    return recipe(*m_selectedRecipeID);
}

bool RecipeSelectionModel::recipeIsModified() const
{
    const auto recipe = selectedRecipe();
    if (!recipe)
        return false;
    // Folders are compared as text, and the download folder has lost its trailing separators by
    // then. A recipe's folderPath therefore has to be stored without one to compare equal.
    return m_options != recipe->options || recipe->folderPath != downloadDirectoryPath();
}

void RecipeSelectionModel::updateDerivedValues()
{
    // Both comparisons run as statements of their own: inside the || below, a changed recipe would
    // skip the second one and leave m_publishedModified stale.
    const bool recipeChanged = platform::setIfChanged(m_publishedRecipe, selectedRecipe());
    const bool modifiedChanged = platform::setIfChanged(m_publishedModified, recipeIsModified());
    if (recipeChanged || modifiedChanged)
        Q_EMIT recipeSelectionChanged();
}

// ---- Recipes ----

void RecipeSelectionModel::selectRecipe(const std::optional<QUuid>& id)
{
    // Dropping the snapshot first keeps a later finishOneOffAdjustment() from replacing this
    // recipe's options with older ones. While the setters below run, recipeSelectionChanged() may
    // report a modified recipe for a moment. An id without a saved recipe takes the else branch:
    // default options, folder left as it is.
    m_snapshot.reset();
    setSelectedRecipeID(id);
    if (const auto recipe = selectedRecipe()) {
        setDownloadDirectory(QUrl::fromLocalFile(recipe->folderPath));
        setDownloadOptions(recipe->options);
    } else {
        setDownloadOptions(RecipeOptions());
    }
    Q_EMIT optionsApplied();
}

void RecipeSelectionModel::saveRecipe(const DownloadRecipe& recipe)
{
    // Edits a copy, because setRecipes() can detect a change only while m_recipes still holds the
    // old list.
    QList<DownloadRecipe> recipes = m_recipes;
    const auto existing =
        std::find_if(recipes.begin(), recipes.end(), [&](const DownloadRecipe& r) { return r.id == recipe.id; });
    if (existing != recipes.end())
        *existing = recipe;
    else
        recipes.append(recipe);
    setRecipes(recipes);
    // The selected id stays the same, so the new options and folder come into force only by
    // selecting the recipe again.
    if (m_selectedRecipeID == recipe.id)
        selectRecipe(recipe.id);
}

void RecipeSelectionModel::duplicateRecipe(const DownloadRecipe& recipe)
{
    DownloadRecipe copy = recipe;
    // The fresh id makes saveRecipe() append the copy instead of overwriting the source.
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" copy");
    saveRecipe(copy);
}

void RecipeSelectionModel::deleteRecipe(const DownloadRecipe& recipe)
{
    // Copied up front, since the argument may be an element of recipes(), which setRecipes()
    // replaces.
    const QUuid id = recipe.id;
    QList<DownloadRecipe> recipes = m_recipes;
    recipes.removeIf([&](const DownloadRecipe& r) { return r.id == id; });
    setRecipes(recipes);
    if (m_defaultRecipeID == id)
        setDefaultRecipeID(std::nullopt);
    if (m_selectedRecipeID == id)
        selectRecipe(std::nullopt);
}

void RecipeSelectionModel::applyOnce(const DownloadRecipe& adjusted)
{
    // Only the first adjustment's snapshot counts: a second one before the download still comes back to it.
    if (!m_snapshot)
        m_snapshot = OptionsSnapshot{m_options, m_downloadDirectory};
    // The snapshot must be taken before these setters overwrite both values. The selected recipe
    // stays selected and reads as modified if the adjustment differs from it.
    setDownloadDirectory(QUrl::fromLocalFile(adjusted.folderPath));
    setDownloadOptions(adjusted.options);
    Q_EMIT optionsApplied();
}

void RecipeSelectionModel::finishOneOffAdjustment()
{
    // Emptied before any signal goes out, so a slot that calls applyOnce() starts a new snapshot
    // instead of meeting the old one.
    const std::optional<OptionsSnapshot> snapshot = std::exchange(m_snapshot, std::nullopt);
    if (!snapshot)
        return;
    setDownloadOptions(snapshot->options);
    setDownloadDirectory(snapshot->directory);
    Q_EMIT optionsApplied();
}

void RecipeSelectionModel::chooseDownloadDirectory()
{
    const std::optional<QString> folder = platform::DesktopServices::shared().chooseFolder(downloadDirectoryPath());
    if (folder && !folder->isEmpty())
        setDownloadDirectory(QUrl::fromLocalFile(*folder));
}

std::optional<SubtitleTrack> RecipeSelectionModel::trackForLanguage(const QList<SubtitleTrack>& tracks,
                                                                    const QString& language)
{
    const QString wanted = language.toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    QList<SubtitleTrack> candidates;
    for (const SubtitleTrack& track : tracks) {
        const QString code = track.code.toLower();
        // The hyphen keeps other languages out: "pt" takes "pt" and "pt-BR" but not "ptx", and
        // "pt-br" does not take a plain "pt".
        if (code == wanted || code.startsWith(wanted + QLatin1Char('-')))
            candidates.append(track);
    }
    // Given an automatic "en" and manual "en-US" and "en-GB", the result is "en-GB": manual beats
    // an exact automatic match, then the lower code wins. Equal codes keep their order in the
    // input.
    std::stable_sort(candidates.begin(), candidates.end(), [](const SubtitleTrack& a, const SubtitleTrack& b) {
        if (a.automatic != b.automatic)
            return !a.automatic;
        return a.code < b.code;
    });
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}
