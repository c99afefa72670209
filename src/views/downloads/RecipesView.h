#pragma once

#include "model/Recipes.h"
#include "ui/ElidedLabel.h"
#include "views/downloads/RecipeEditor.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class AdaptiveGrid;
class RecipeSelectionModel;
class PrimaryButton;
class QLabel;
class QMenu;
class QToolButton;
class CoalescedRefresh;
class SecondaryButton;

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

// One saved recipe on the Recipes page: icon, default mark, the options menu, name, summary, size line
// and "Use recipe". Kept across refreshes for as long as its recipe exists.
class RecipeCard : public QWidget {
    Q_OBJECT
public:
    RecipeCard(const DownloadRecipe& recipe, QWidget* parent = nullptr);
    void setRecipe(const DownloadRecipe& recipe, bool isDefault);

    const DownloadRecipe& recipe() const { return m_recipe; }
    bool showsDefaultMark() const;
    QMenu* menu() const { return m_menu; }
    QAction* editAction() const { return m_edit; }
    QAction* duplicateAction() const { return m_duplicate; }
    QAction* defaultAction() const { return m_default; }
    QAction* deleteAction() const { return m_delete; }
    SecondaryButton* useButton() const { return m_use; }
    QString sizeText() const;

Q_SIGNALS:
    void editRequested();
    void duplicateRequested();
    void defaultToggled();
    void deleteRequested();
    void useRequested();

private:
    DownloadRecipe m_recipe;
    QWidget* m_icon;
    QWidget* m_defaultMark;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QAction* m_edit;
    QAction* m_duplicate;
    QAction* m_default;
    QAction* m_delete;
    viewkit::ElidedLabel* m_name;
    viewkit::ElidedLabel* m_summary;
    QLabel* m_size;
    SecondaryButton* m_use;
};

// The Recipes page: the saved recipes as cards in an adaptive grid (or the empty state), "New recipe",
// and the three starter cards. Every effect is a RecipeSelectionModel operation or a write of its default recipe;
// "Use recipe" puts the recipe to use and then calls `useRecipe` (the main window shows the download
// page). Recipes are created and changed in the recipe editor, shown as a sheet.
class RecipesView : public QWidget {
    Q_OBJECT
public:
    RecipesView(RecipeSelectionModel* model, std::function<void()> useRecipe, QWidget* parent = nullptr);

    // The card's one-line summary: quality part, type part and the folder's last component.
    static QString summary(const DownloadRecipe& recipe);
    // "No size limit", or the cap's byte-count text followed by " max".
    static QString sizeLine(const DownloadRecipe& recipe);

    // Opens the editor (saved mode) on a recipe; its "Save recipe" stores it with RecipeSelectionModel::saveRecipe.
    RecipeEditor* edit(const DownloadRecipe& recipe);
    RecipeEditor* editor() const { return m_editor; }

    PrimaryButton* newRecipeButton() const { return m_new; }
    QWidget* emptyState() const { return m_empty; }
    QList<SecondaryButton*> starterButtons() const { return m_starters; }
    // The cards in the order shown.
    QList<RecipeCard*> cards() const;
    RecipeCard* card(const QUuid& id) const { return m_cards.value(id); }
    CoalescedRefresh* scheduler() const { return m_scheduler; }

private:
    void bindModel();
    void refresh();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildStarters();
    void newRecipe();

    RecipeSelectionModel* m_model;
    std::function<void()> m_useRecipe;
    CoalescedRefresh* m_scheduler;
    PrimaryButton* m_new = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_gridHolder = nullptr;
    AdaptiveGrid* m_grid = nullptr;
    QList<SecondaryButton*> m_starters;
    QHash<QUuid, RecipeCard*> m_cards;
    QList<QUuid> m_order;
    QPointer<RecipeEditor> m_editor;
};
