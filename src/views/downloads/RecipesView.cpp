/*
 * Shows the saved recipes as cards, or a hint when there are none, with starters below for making
 * new ones. Signals from the model ask the scheduler for a refresh, and refresh() matches the
 * cards to the model's list, keeping the widgets of recipes that remain. Actions on a card go to
 * the model or open the editor, and what the editor saves goes back to the model too. The page
 * therefore does not change its cards directly on a click; it waits for the model to report the
 * change. m_cards finds a card by recipe id, while m_order holds the order last shown.
 */
#include "views/downloads/RecipesView.h"

#include "engine/common/ByteText.h"
#include "model/RecipeSelectionModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/CoalescedRefresh.h"
#include "ui/Fade.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/downloads/AdaptiveGrid.h"
#include "views/downloads/LastPathComponent.h"
#include "views/downloads/RecipeCard.h"
#include "views/downloads/RecipeEditor.h"
#include "views/downloads/RecipeStarter.h"
#include "views/downloads/RecipeTile.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using downloadviews::lastPathComponent;
using viewkit::column;
using viewkit::ElidedLabel;
using viewkit::row;
using viewkit::setTone;
using viewkit::text;
using viewkit::Tone;
using viewkit::tracked;
using viewkit::wrappingText;

namespace {

// A starter card: a secondary button whose label is a small column of symbol, title and subtitle.
class StarterButton : public SecondaryButton {
public:
    // The base button gets an empty text; the visible label is made of child widgets in a layout,
    // with the same title and subtitle given to assistive technology.
    StarterButton(RecipeStarter starter, QWidget* parent) : SecondaryButton(QString(), 0, 0, parent)
    {
        const QString title = recipestarters::title(starter);
        setObjectName(QStringLiteral("starter:") + title);
        setAccessibleName(title);
        setAccessibleDescription(recipestarters::subtitle(starter));
        setToolTip(QStringLiteral("Customize the ") + title + QStringLiteral(" recipe"));
        auto* layout = column(this, 9, QMargins(15, 16, 15, 15));
        auto* symbol = new SymbolView(recipestarters::symbol(starter), 18, this);
        symbol->setWeight(QFont::Light);
        layout->addWidget(symbol, 0, Qt::AlignLeft);
        layout->addWidget(viewkit::text(title, Theme::font(TextStyle::callout, QFont::Medium), Tone::primary, this));
        layout->addWidget(
            viewkit::text(recipestarters::subtitle(starter), Theme::font(TextStyle::caption), Tone::secondary, this));
        // Clicks and hovering over the symbol or the texts have to reach the button itself. The
        // loop runs after the children are added, since one added later would catch the mouse.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The size comes from the layout, because the button's own text is empty and says nothing
    // about the room the children need.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    // Nothing is painted here, as the child widgets already show the label.
    void paintLabel(QPainter&, const QRectF&, const QColor&) override {}
};

} // namespace

// ---- The page ----

QString RecipesView::summary(const DownloadRecipe& recipe)
{
    const RecipeOptions& options = recipe.options;
    QString quality;
    // The file type is tested before the height because an audio recipe can still carry one: MP3
    // with a height of 720 reads "Audio" and not "Up to 720p".
    if (options.fileType == RecipeFileType::mp3)
        quality = QStringLiteral("Audio");
    else if (options.maximumHeight != 0)
        quality = QStringLiteral("Up to ") + QString::number(options.maximumHeight) + QStringLiteral("p");
    else
        quality = QStringLiteral("Best quality");
    const QString type = options.fileType == RecipeFileType::original
                             ? QStringLiteral("Original")
                             : RecipeFileTypes::rawValue(options.fileType).toUpper();
    return quality + QStringLiteral(" · ") + type + QStringLiteral(" · ") + lastPathComponent(recipe.folderPath);
}

QString RecipesView::sizeLine(const DownloadRecipe& recipe)
{
    const std::optional<qint64> bytes = recipe.options.maximumBytes();
    // Without a value there is no cap to format, so the line says so in words.
    if (!bytes)
        return QStringLiteral("No size limit");
    return ByteText::size(*bytes) + QStringLiteral(" max");
}

RecipesView::RecipesView(RecipeSelectionModel* model, std::function<void()> useRecipe, QWidget* parent)
    : QWidget(parent), m_model(model), m_useRecipe(std::move(useRecipe)),
      m_scheduler(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("recipesView"));
    setAccessibleName(QStringLiteral("Recipes"));
    auto* outer = column(this, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* canvas = new QWidget(scroll);
    auto* canvasRow = row(canvas, 0);
    auto* content = new QWidget(canvas);
    content->setObjectName(QStringLiteral("recipesColumn"));
    // The cap is 760 for the content plus the 32 margin on either side, 824 in all. In a canvas
    // 1000 wide the column takes 824 and the two spacers share the other 176, which centres it; in
    // a narrower one the column takes the full width.
    content->setMaximumWidth(760 + 64);
    auto* layout = column(content, 28, QMargins(32, 32, 32, 32));
    canvasRow->addStretch(0);
    canvasRow->addWidget(content, 1);
    canvasRow->addStretch(0);

    layout->addWidget(buildHeader());
    m_empty = buildEmptyState();
    layout->addWidget(m_empty);
    m_gridHolder = new QWidget(content);
    m_gridHolder->setObjectName(QStringLiteral("recipeGrid"));
    m_grid = new AdaptiveGrid(225, 14, m_gridHolder);
    layout->addWidget(m_gridHolder);
    layout->addWidget(buildStarters());
    layout->addStretch(1);
    scroll->setWidget(canvas);

    // The page follows the model first and then fills itself directly, so the cards are there when
    // the constructor ends and not only after a signal.
    bindModel();
    refresh();
}

// The model's signals this page follows. Each one only asks for a refresh; the refreshes of one event
// loop turn run once.
void RecipesView::bindModel()
{
    // The grid shows the recipes and which one is the default; it reads no computed value.
    m_scheduler->follow(m_model, &RecipeSelectionModel::recipesChanged, &RecipeSelectionModel::defaultRecipeIDChanged);
}

QWidget* RecipesView::buildHeader()
{
    // The section is made without a parent; adding it to the page's layout in the constructor
    // gives it one. The empty state and the starters work the same way.
    auto* header = new QWidget();
    auto* layout = row(header, 16);
    auto* texts = new QWidget(header);
    auto* stack = column(texts, 7);
    QLabel* title =
        text(QStringLiteral("Recipes"), tracked(Theme::systemFont(29, QFont::DemiBold), -0.7), Tone::primary, texts);
    title->setAccessibleName(QStringLiteral("Recipes"));
    stack->addWidget(title);
    stack->addWidget(wrappingText(QStringLiteral("A few favorites. Ready for every download."),
                                  Theme::font(TextStyle::callout), Tone::secondary, texts));
    layout->addWidget(texts, 1, Qt::AlignVCenter);
    m_new = new PrimaryButton(QStringLiteral("New recipe"), header);
    m_new->setObjectName(QStringLiteral("newRecipe"));
    m_new->setSymbol(QStringLiteral("plus"));
    m_new->setAccessibleName(QStringLiteral("New recipe"));
    connect(m_new, &QAbstractButton::clicked, this, &RecipesView::newRecipe);
    layout->addWidget(m_new, 0, Qt::AlignVCenter);
    return header;
}

QWidget* RecipesView::buildEmptyState()
{
    auto* empty = new QWidget();
    empty->setObjectName(QStringLiteral("recipesEmpty"));
    auto* layout = column(empty, 14, QMargins(0, 28, 0, 28));
    auto* tile = new RecipeTile(QStringLiteral("square.stack.3d.up"), 30, QFont::Light, 72, 23, 0.04, empty);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    QLabel* title = text(QStringLiteral("Make yourself a shortcut"), Theme::font(TextStyle::title3, QFont::DemiBold),
                         Tone::primary, empty);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    // From here on this variable hides the helper function of the same name, so labels made with
    // text() have to come before it.
    QLabel* text = wrappingText(QStringLiteral("Start with a favorite below, or create your own. Fine-tune it once, "
                                               "then save it for later."),
                                Theme::font(TextStyle::callout), Tone::secondary, empty);
    text->setAlignment(Qt::AlignHCenter);
    layout->addWidget(text);
    return empty;
}

QWidget* RecipesView::buildStarters()
{
    auto* section = new QWidget();
    section->setObjectName(QStringLiteral("starters"));
    auto* layout = column(section, 12);
    layout->addWidget(text(QStringLiteral("MAKE IT YOURS"), tracked(Theme::systemFont(10, QFont::DemiBold), 1.2),
                           Tone::secondary, section));
    auto* gridHolder = new QWidget(section);
    auto* grid = new AdaptiveGrid(145, 10, gridHolder);
    for (RecipeStarter starter : recipestarters::allCases) {
        auto* button = new StarterButton(starter, gridHolder);
        grid->addWidget(button);
        m_starters.append(button);
        // The starter is captured by value because the loop variable changes. The recipe is made
        // at the click, so each click gets a new id and the download folder set at that moment.
        // Nothing is saved until the editor is confirmed.
        connect(button, &QAbstractButton::clicked, this,
                [this, starter] { edit(recipestarters::recipe(starter, m_model->downloadDirectoryPath())); });
    }
    layout->addWidget(gridHolder);
    layout->addWidget(text(QStringLiteral("Starting points you can edit before saving."),
                           Theme::font(TextStyle::caption), Tone::tertiary, section));
    return section;
}

void RecipesView::newRecipe()
{
    DownloadRecipe recipe;
    recipe.folderPath = m_model->downloadDirectoryPath();
    edit(recipe);
}

// Opens the editor in saved mode, one at a time: while one is open, a further call returns that
// editor and ignores the recipe passed in.
RecipeEditor* RecipesView::edit(const DownloadRecipe& recipe)
{
    if (m_editor)
        return m_editor;
    // The editor belongs to the window and not to this page, so the callback captures a guarded
    // pointer to the model instead of the page. If the model is gone by the time the user saves,
    // the callback does nothing.
    QPointer<RecipeSelectionModel> model(m_model);
    m_editor = new RecipeEditor(
        recipe, false,
        [model](const DownloadRecipe& saved) {
            if (model)
                model->saveRecipe(saved);
        },
        window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    // open() returns at once, unlike exec(), so the caller gets the editor while it is showing.
    // The dialog deletes itself after closing.
    m_editor->open();
    return m_editor;
}

QList<RecipeCard*> RecipesView::cards() const
{
    QList<RecipeCard*> shown;
    // The cards are looked up through m_order, as m_cards is keyed by id and does not give the
    // order on screen.
    for (const QUuid& id : m_order)
        shown.append(m_cards.value(id));
    return shown;
}

// Matches the cards to the model in steps: remove, add and update, reorder, fade in. With A, B, C
// on screen and C, A, D in the model, B goes, D is made, A and C keep their widgets, the grid is
// refilled as C, A, D and only D fades in.
void RecipesView::refresh()
{
    const QList<DownloadRecipe>& recipes = m_model->recipes();
    const std::optional<QUuid> defaultID = m_model->defaultRecipeID();
    m_empty->setVisible(recipes.isEmpty());
    m_gridHolder->setVisible(!recipes.isEmpty());

    QList<QUuid> order;
    for (const DownloadRecipe& recipe : recipes)
        order.append(recipe.id);

    // Cards whose recipe is gone leave; the rest keep their widget.
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        // The card disappears at once but is deleted later, from the event loop, so a handler of
        // its own that is still running does not lose its object. A removed card also changes the
        // order, so the grid is refilled below.
        if (!order.contains(it.key())) {
            (*it)->hide();
            (*it)->deleteLater();
            // erase() returns the next position, so only the other branch moves the iterator on.
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    QList<RecipeCard*> added;
    for (const DownloadRecipe& recipe : recipes) {
        // An unknown id gives a null pointer, which marks a recipe that needs a new card.
        RecipeCard* card = m_cards.value(recipe.id);
        if (!card) {
            card = new RecipeCard(recipe, m_gridHolder);
            const QUuid id = recipe.id;
            // The handlers ask the card for its recipe when they run. A recipe captured here would
            // go stale, because the card is kept and gets newer data through setRecipe(); the id
            // stays the same and can be captured.
            connect(card, &RecipeCard::editRequested, this, [this, card] { edit(card->recipe()); });
            connect(card, &RecipeCard::duplicateRequested, this,
                    [this, card] { m_model->duplicateRecipe(card->recipe()); });
            connect(card, &RecipeCard::deleteRequested, this, [this, card] { m_model->deleteRecipe(card->recipe()); });
            // Toggling the card that is already the default clears the default; toggling another
            // one makes that the default.
            connect(card, &RecipeCard::defaultToggled, this, [this, id] {
                m_model->setDefaultRecipeID(m_model->defaultRecipeID() == id ? std::nullopt : std::optional<QUuid>(id));
            });
            connect(card, &RecipeCard::useRequested, this, [this, id] {
                // The recipe is selected before the callback runs, so the callback can rely on the
                // new selection.
                m_model->selectRecipe(id);
                if (m_useRecipe)
                    m_useRecipe();
            });
            m_cards.insert(recipe.id, card);
            added.append(card);
        }
        // This runs for kept and new cards alike, which is how a changed name or a moved default
        // mark reaches a card that stays. Without a default id the comparison is false for every
        // card.
        card->setRecipe(recipe, defaultID == recipe.id);
    }
    // The grid is refilled only when ids were added, removed or moved; a changed recipe in the
    // same place leaves the layout alone. Deleting the item taken from the grid does not delete
    // the card it held.
    if (order != m_order) {
        while (m_grid->count() > 0)
            delete m_grid->takeAt(0);
        for (const QUuid& id : order)
            m_grid->addWidget(m_cards.value(id));
        m_order = order;
    }
    // New cards are shown and faded once they have their place in the grid. On the first refresh
    // that means all of them; later, cards that stay do not flicker.
    for (RecipeCard* card : added) {
        card->show();
        fade::in(card, 200, QEasingCurve::InOutQuad);
    }
}
