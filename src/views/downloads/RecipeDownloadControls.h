#pragma once

#include "model/Recipes.h"
#include "views/downloads/RecipeEditor.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class RecipeSelectionModel;
class QLabel;
class QMenu;
class CoalescedRefresh;

// The recipe controls of the download page's heading: the "Recipes" menu (custom download, the saved
// recipes, "Adjust this download…", "Manage recipes…") and, while a recipe is in use, its badge with
// " · modified" when the page's options or folder moved away from it. The adjustment opens the recipe
// editor in one-off mode; its result applies to the next download only (RecipeSelectionModel::applyOnce).
class RecipeDownloadControls : public QWidget {
    Q_OBJECT
public:
    RecipeDownloadControls(RecipeSelectionModel* model, std::function<void()> manage, QWidget* parent = nullptr);

    QPushButton* menuButton() const { return m_button; }
    QMenu* menu() const { return m_menu; }
    // The badge is shown, and its text ("Name" or "Name · modified").
    bool showsBadge() const;
    QString badgeText() const;
    QWidget* badge() const { return m_badge; }
    // The recipe the adjustment sheet starts from: a new id, the recipe in use's name or
    // "Custom download", the sliders symbol, the page's folder and options.
    DownloadRecipe adjustmentRecipe() const;
    // Opens the adjustment sheet ("Adjust this download…").
    RecipeEditor* adjust();
    RecipeEditor* editor() const { return m_editor; }
    CoalescedRefresh* scheduler() const { return m_scheduler; }

private:
    void bindModel();
    void refresh();
    void rebuildMenu();

    RecipeSelectionModel* m_model;
    std::function<void()> m_manage;
    CoalescedRefresh* m_scheduler;
    QPushButton* m_button;
    QMenu* m_menu;
    QWidget* m_badge;
    QLabel* m_badgeText;
    QPointer<RecipeEditor> m_editor;
};
