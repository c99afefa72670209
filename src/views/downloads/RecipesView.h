#pragma once

#include "model/Recipes.h"
#include "views/downloads/RecipeEditor.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class AdaptiveGrid;
class RecipeSelectionModel;
class PrimaryButton;
class RecipeCard;
class QLabel;
class QMenu;
class QToolButton;
class CoalescedRefresh;
class SecondaryButton;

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
