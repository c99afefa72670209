/*
 * Shows one recipe as a card whose widgets are built once and then refilled in place. The
 * constructor lays out three rows and ends by filling them through the same method that later
 * updates use. Clicks and menu choices leave the card as signals; it changes neither the recipe
 * nor the default itself, and shows a new state only when it is handed one.
 */
#include "views/downloads/RecipeCard.h"

#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/downloads/RecipeTile.h"
#include "views/downloads/RecipesView.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using viewkit::column;
using viewkit::ElidedLabel;
using viewkit::row;
using viewkit::setTone;
using viewkit::text;
using viewkit::Tone;
using viewkit::tracked;

RecipeCard::RecipeCard(const DownloadRecipe& recipe, QWidget* parent) : QWidget(parent), m_recipe(recipe)
{
    // Named once from the id given here. A later update does not rename the card, so it should be
    // given the same recipe's data, not another's.
    setObjectName(QStringLiteral("recipe:") + uuidText(recipe.id));
    auto* outer = column(this, 0);
    auto* surface = new QuietSurface(19, true, this);
    outer->addWidget(surface);
    auto* layout = column(surface, 15, QMargins(18, 18, 18, 18));

    // Top row: icon, default mark, options menu.
    auto* top = new QWidget(surface);
    auto* topRow = row(top, 8);
    m_icon = new RecipeTile(recipe.symbol, 20, QFont::Medium, 44, 14, 0.055, top);
    topRow->addWidget(m_icon, 0, Qt::AlignVCenter);
    topRow->addStretch(1);
    m_defaultMark = new QWidget(top);
    m_defaultMark->setObjectName(QStringLiteral("defaultMark"));
    m_defaultMark->setAccessibleName(QStringLiteral("Default"));
    auto* markRow = row(m_defaultMark, 4);
    auto* star = new SymbolView(QStringLiteral("star.fill"), 10, m_defaultMark);
    star->setTone(SymbolView::Tone::secondary);
    markRow->addWidget(star);
    markRow->addWidget(
        text(QStringLiteral("Default"), Theme::systemFont(10, QFont::Medium), Tone::secondary, m_defaultMark));
    topRow->addWidget(m_defaultMark, 0, Qt::AlignVCenter);

    m_menuButton = new QToolButton(top);
    m_menuButton->setObjectName(QStringLiteral("recipeMenu"));
    m_menuButton->setAutoRaise(true);
    // A plain click opens the menu at once, since the button has no action of its own.
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    // The icon is drawn in the theme's colour of the moment, so it has to be made again at each
    // theme change. The lambda holds the button's pointer by value because it outlives this
    // constructor, and the button as connection context ends the connection when it is destroyed.
    auto paintMenuIcon = [button = m_menuButton] {
        button->setIcon(symbols::icon(QStringLiteral("ellipsis"), 16, Theme::shared().primary(0.7)));
    };
    paintMenuIcon();
    connect(&Theme::shared(), &Theme::changed, m_menuButton, paintMenuIcon);
    m_menuButton->setFixedSize(22, 24);
    m_menuButton->setToolTip(QStringLiteral("Recipe options"));
    m_menuButton->setAccessibleName(QStringLiteral("Recipe options"));
    // Qt would draw a small arrow on a button with a menu; the ellipsis already says it, and the
    // fixed 22 pixels leave no room for both.
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The button is made the parent because setMenu() does not take ownership.
    m_menu = new QMenu(m_menuButton);
    m_edit = m_menu->addAction(QStringLiteral("Edit recipe"));
    m_duplicate = m_menu->addAction(QStringLiteral("Duplicate"));
    m_default = m_menu->addAction(QStringLiteral("Make default"));
    m_menu->addSeparator();
    m_delete = m_menu->addAction(QStringLiteral("Delete recipe"));
    m_menuButton->setMenu(m_menu);
    // The actions' triggered signals are passed straight on as the card's own, so whoever listens
    // has to know which card sent them, for example through recipe().
    connect(m_edit, &QAction::triggered, this, &RecipeCard::editRequested);
    connect(m_duplicate, &QAction::triggered, this, &RecipeCard::duplicateRequested);
    connect(m_default, &QAction::triggered, this, &RecipeCard::defaultToggled);
    connect(m_delete, &QAction::triggered, this, &RecipeCard::deleteRequested);
    topRow->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    layout->addWidget(top);

    // Middle: name and summary.
    auto* middle = new QWidget(surface);
    auto* middleColumn = column(middle, 6);
    m_name = new ElidedLabel(Qt::ElideRight, middle);
    m_name->setFont(tracked(Theme::systemFont(17, QFont::DemiBold), -0.3));
    m_name->setObjectName(QStringLiteral("recipeName"));
    // With the Ignored policy the text's own width does not count in the layout: a long name is
    // cut to the card's width instead of widening the card.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Cut in the middle, so that both the start and the end of the summary stay readable.
    m_summary = new ElidedLabel(Qt::ElideMiddle, middle);
    m_summary->setFont(Theme::font(TextStyle::caption));
    setTone(m_summary, Tone::secondary);
    m_summary->setObjectName(QStringLiteral("recipeSummary"));
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    middleColumn->addWidget(m_name);
    middleColumn->addWidget(m_summary);
    layout->addWidget(middle);

    // Bottom: size line and "Use recipe".
    auto* bottom = new QWidget(surface);
    auto* bottomRow = row(bottom, 4);
    auto* drive = new SymbolView(QStringLiteral("internaldrive"), 10, bottom);
    drive->setTone(SymbolView::Tone::tertiary);
    bottomRow->addWidget(drive);
    m_size = text(QString(), Theme::systemFont(10), Tone::tertiary, bottom);
    m_size->setObjectName(QStringLiteral("recipeSize"));
    bottomRow->addWidget(m_size);
    bottomRow->addStretch(1);
    m_use = new SecondaryButton(QStringLiteral("Use recipe"), 9, 7, bottom);
    m_use->setObjectName(QStringLiteral("useRecipe"));
    m_use->setFont(Theme::font(TextStyle::caption, QFont::Medium));
    m_use->setSymbol(QStringLiteral("arrow.up.right"), LookButton::SymbolPlacement::trailing);
    m_use->setAccessibleName(QStringLiteral("Use recipe"));
    connect(m_use, &QAbstractButton::clicked, this, &RecipeCard::useRequested);
    bottomRow->addWidget(m_use);
    layout->addWidget(bottom);

    // Has to come last, as it writes to widgets created in all three rows. The card starts without
    // the default mark until an update says otherwise.
    setRecipe(recipe, false);
}

void RecipeCard::setRecipe(const DownloadRecipe& recipe, bool isDefault)
{
    m_recipe = recipe;
    m_icon->setSymbol(recipe.symbol);
    // The full name goes into the tooltip too, because the label may show it cut.
    m_name->setToolTip(recipe.name);
    m_name->setFullText(recipe.name);
    m_name->setAccessibleName(recipe.name);
    const QString summary = RecipesView::summary(recipe);
    m_summary->setFullText(summary);
    // The tooltip is put together from the options and the whole folder path, not from the summary
    // line shown above.
    m_summary->setToolTip(recipe.options.summary() + QStringLiteral(" · ") + recipe.folderPath);
    m_size->setText(RecipesView::sizeLine(recipe));
    m_defaultMark->setVisible(isDefault);
    // One action serves both ways: its title follows the state, while its signal is the same
    // toggle.
    m_default->setText(isDefault ? QStringLiteral("Remove default") : QStringLiteral("Make default"));
    // Each card has the same "Use recipe" and "Recipe options" names, so the description tells a
    // screen reader which recipe is meant.
    m_use->setAccessibleDescription(recipe.name);
    m_menuButton->setAccessibleDescription(recipe.name);
    setAccessibleName(recipe.name);
}

bool RecipeCard::showsDefaultMark() const
{
    // Asks whether the mark would show if the card did, so the answer holds even while the page is
    // hidden.
    return m_defaultMark->isVisibleTo(this);
}

QString RecipeCard::sizeText() const
{
    return m_size->text();
}
