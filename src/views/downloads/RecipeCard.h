#pragma once

#include "model/Recipes.h"
#include "ui/ElidedLabel.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class RecipeTile;
class SecondaryButton;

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
    RecipeTile* m_icon;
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
