#pragma once

#include "engine/ytdlp/VideoInfo.h"
#include "model/Recipes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The recipe-selection part of the application model: the saved recipes with their two settings
// ("downloadRecipes.v1", "defaultDownloadRecipe"), the recipe in use, the options the download page
// works with, and the options and folder to come back to after a one-off adjustment. It owns that state
// alone; the façade (AppModel) publishes it: every setter here returns whether the value changed, and
// the façade emits the field's signal and updates the computed values when it did.
class RecipeSelectionPart : public QObject {
public:
    // The options and folder in force before a one-off adjustment of the next download.
    struct OptionsSnapshot {
        RecipeOptions options;
        QUrl directory;
        bool operator==(const OptionsSnapshot&) const = default;
    };

    explicit RecipeSelectionPart(QObject* parent = nullptr);

    // Reads the two stored settings: a readable recipe list is written straight back, unreadable data is
    // kept until it is backed up before the first write over it; the default recipe is written back in
    // upper case, or removed when it is not a valid UUID.
    void readStoredSettings();

    const QList<DownloadRecipe>& recipes() const { return m_recipes; }
    // Writes the setting at every assignment; true when the list changed.
    bool setRecipes(const QList<DownloadRecipe>& recipes);
    const std::optional<QUuid>& defaultRecipeID() const { return m_defaultRecipeID; }
    // Writes (or removes) the setting at every assignment; true when the value changed.
    bool setDefaultRecipeID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& selectedRecipeID() const { return m_selectedRecipeID; }
    bool setSelectedRecipeID(const std::optional<QUuid>& id);
    const RecipeOptions& options() const { return m_options; }
    bool setOptions(const RecipeOptions& options);

    // A saved recipe by id; absent for an unknown one.
    std::optional<DownloadRecipe> recipe(const QUuid& id) const;
    // The recipe in use; absent for a custom download.
    std::optional<DownloadRecipe> selectedRecipe() const;
    // The options, or the folder at folderPath, differ from the recipe in use.
    bool isModified(const QString& folderPath) const;

    // The list with recipe saved over the one of the same id, or appended.
    QList<DownloadRecipe> withSaved(const DownloadRecipe& recipe) const;
    // The list without the recipe of this id.
    QList<DownloadRecipe> without(const QUuid& id) const;

    // The one-off adjustment: begin keeps the first snapshot only; take hands it back and forgets it.
    const std::optional<OptionsSnapshot>& snapshotBeforeOneOff() const { return m_snapshot; }
    void beginOneOff(const OptionsSnapshot& before);
    std::optional<OptionsSnapshot> takeOneOff();
    void forgetOneOff() { m_snapshot.reset(); }

    // The caption track for a language: the tracks whose code equals it or begins with it and "-",
    // people before automatic, then by code; the first one. Absent for an empty language.
    static std::optional<SubtitleTrack> trackForLanguage(const QList<SubtitleTrack>& tracks, const QString& language);

private:
    void writeRecipesSetting();

    QList<DownloadRecipe> m_recipes;
    std::optional<QUuid> m_defaultRecipeID;
    std::optional<QUuid> m_selectedRecipeID;
    RecipeOptions m_options;
    std::optional<OptionsSnapshot> m_snapshot;
    // The stored recipe data that could not be read at start-up, kept until it is backed up before the
    // first write over it.
    std::optional<QByteArray> m_unreadableRecipeData;
};
