#pragma once

#include "engine/ytdlp/SubtitleTrack.h"
#include "model/Recipes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// What the next download is made with: the saved recipes and the default one, the recipe in use, the
// options the download page works with, the download folder, and the options and folder to come back to
// after a one-off adjustment. A child of the application model, which hands it out
// (AppModel::recipeSelection()) and, at every optionsApplied(), chooses quality, audio only and caption
// track for the analysed video by the options in force.
//
// Lives on the main thread. Every published field has a getter and a change signal emitted only when its
// value changes (an assignment of an equal value emits nothing). The computed values have one change
// signal, emitted only when one of them changed:
//   recipeSelectionChanged()   selectedRecipe, recipeIsModified
//
// The three settings "downloadDirectory", "downloadRecipes.v1" and "defaultDownloadRecipe" are read once
// by the constructor and handed to the store at every later assignment of their field (also of an equal
// value; the store writes its file only when a value changed).
class RecipeSelectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<DownloadRecipe> recipes READ recipes NOTIFY recipesChanged)
    Q_PROPERTY(std::optional<QUuid> defaultRecipeID READ defaultRecipeID WRITE setDefaultRecipeID NOTIFY
                   defaultRecipeIDChanged)
    Q_PROPERTY(std::optional<QUuid> selectedRecipeID READ selectedRecipeID NOTIFY selectedRecipeIDChanged)
    Q_PROPERTY(
        RecipeOptions downloadOptions READ downloadOptions WRITE setDownloadOptions NOTIFY downloadOptionsChanged)
    Q_PROPERTY(QUrl downloadDirectory READ downloadDirectory WRITE setDownloadDirectory NOTIFY downloadDirectoryChanged)
    Q_PROPERTY(std::optional<DownloadRecipe> selectedRecipe READ selectedRecipe NOTIFY recipeSelectionChanged)
    Q_PROPERTY(bool recipeIsModified READ recipeIsModified NOTIFY recipeSelectionChanged)

public:
    // The options and folder in force before a one-off adjustment of the next download.
    struct OptionsSnapshot {
        RecipeOptions options;
        QUrl directory;
        bool operator==(const OptionsSnapshot&) const = default;
    };

    // Reads the three stored settings: a readable recipe list is taken as stored (nothing is written back),
    // unreadable data is kept until it is backed up before the first write over it; the default recipe is
    // written back in upper case, or removed when it is not a valid UUID. Selects no recipe (the owner selects the
    // default one once it follows optionsApplied()).
    explicit RecipeSelectionModel(QObject* parent = nullptr);

    // ---- Published fields ----
    const QList<DownloadRecipe>& recipes() const { return m_recipes; }
    const std::optional<QUuid>& defaultRecipeID() const { return m_defaultRecipeID; }
    // Writes (or removes) the setting at every assignment.
    void setDefaultRecipeID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& selectedRecipeID() const { return m_selectedRecipeID; }
    // The options the download page works with.
    const RecipeOptions& downloadOptions() const { return m_options; }
    void setDownloadOptions(const RecipeOptions& options);
    const QUrl& downloadDirectory() const { return m_downloadDirectory; }
    // Writes the setting (the folder's path) at every assignment.
    void setDownloadDirectory(const QUrl& directory);
    // The download folder's file-system path.
    QString downloadDirectoryPath() const;
    // The path of a folder URL, without a trailing separator (except for the root folder).
    static QString folderPath(const QUrl& folder);
    // The options and folder in force before a one-off adjustment; absent without one.
    const std::optional<OptionsSnapshot>& settingsBeforeOneOffAdjustment() const { return m_snapshot; }

    // ---- Derived values ----
    // A saved recipe by id; absent for an unknown one.
    std::optional<DownloadRecipe> recipe(const QUuid& id) const;
    // The recipe in use; absent for a custom download.
    std::optional<DownloadRecipe> selectedRecipe() const;
    // The options or folder differ from the recipe in use.
    bool recipeIsModified() const;

    // ---- Recipes ----
    // Uses the recipe's options and folder (the defaults for a custom download), ending a one-off adjustment.
    Q_INVOKABLE void selectRecipe(const std::optional<QUuid>& id);
    // Saves over the recipe of the same id, or appends it; the recipe in use is selected again.
    void saveRecipe(const DownloadRecipe& recipe);
    // Saves a copy under a new id, named "<name> copy".
    void duplicateRecipe(const DownloadRecipe& recipe);
    // Also clears the default recipe and the recipe in use when they were this one.
    void deleteRecipe(const DownloadRecipe& recipe);
    // Adjusts the next queued download only: the options and folder before it come back at
    // finishOneOffAdjustment().
    void applyOnce(const DownloadRecipe& adjusted);
    // A download was queued: the options and folder before a one-off adjustment come back (nothing
    // without one).
    void finishOneOffAdjustment();
    // Lets the user pick the download folder (platform::DesktopServices); cancel changes nothing.
    Q_INVOKABLE void chooseDownloadDirectory();

    // The caption track for a language: the tracks whose code equals it or begins with it and "-",
    // people before automatic, then by code; the first one. Absent for an empty language.
    static std::optional<SubtitleTrack> trackForLanguage(const QList<SubtitleTrack>& tracks, const QString& language);

Q_SIGNALS:
    void recipesChanged();
    void defaultRecipeIDChanged();
    void selectedRecipeIDChanged();
    void downloadOptionsChanged();
    void downloadDirectoryChanged();
    // Computed values (see the class comment); only when one of them changed.
    void recipeSelectionChanged();
    // selectRecipe, applyOnce or the end of a one-off adjustment put new options in force (also when they
    // equal the old ones): the owner applies them to the analysed video.
    void optionsApplied();

private:
    void readStoredSettings();
    void writeRecipesSetting();
    // Setters of the published fields the operations above assign.
    void setRecipes(const QList<DownloadRecipe>& recipes);
    void setSelectedRecipeID(const std::optional<QUuid>& id);
    // Recomputes the derived values and emits recipeSelectionChanged() when they changed.
    void updateDerivedValues();

    QList<DownloadRecipe> m_recipes;
    std::optional<QUuid> m_defaultRecipeID;
    std::optional<QUuid> m_selectedRecipeID;
    RecipeOptions m_options;
    QUrl m_downloadDirectory;
    std::optional<OptionsSnapshot> m_snapshot;
    // The stored recipe data that could not be read at start-up, kept until it is backed up before the
    // first write over it.
    std::optional<QByteArray> m_unreadableRecipeData;
    // The derived values as last published.
    std::optional<DownloadRecipe> m_publishedRecipe;
    bool m_publishedModified = false;
};
