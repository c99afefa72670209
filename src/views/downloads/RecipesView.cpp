#include "views/downloads/RecipesView.h"

#include "engine/common/ByteText.h"
#include "model/AppModel.h"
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
#include "views/downloads/RecipeEditor.h"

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
using viewkit::wrappingText;

namespace {

QFont tracked(QFont font, qreal tracking)
{
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

// A symbol centred on a rounded tile of the primary colour at a faint opacity.
class Tile : public QWidget {
public:
    Tile(const QString& symbol, qreal pointSize, QFont::Weight weight, int side, qreal radius, qreal opacity,
         QWidget* parent)
        : QWidget(parent), m_radius(radius), m_opacity(opacity)
    {
        setFixedSize(side, side);
        m_symbol = new SymbolView(symbol, pointSize, this);
        m_symbol->setWeight(weight);
        m_symbol->setGeometry(rect());
    }
    void setSymbol(const QString& symbol) { m_symbol->setSymbol(symbol); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(shape, Theme::shared().primary(m_opacity));
    }

private:
    SymbolView* m_symbol;
    qreal m_radius;
    qreal m_opacity;
};

// A starter card: a secondary button whose label is a small column of symbol, title and subtitle.
class StarterButton : public SecondaryButton {
public:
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
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintLabel(QPainter&, const QRectF&, const QColor&) override {}
};

} // namespace

// ---- Starters ----

namespace recipestarters {

QString title(RecipeStarter starter)
{
    switch (starter) {
    case RecipeStarter::everyday:
        return QStringLiteral("Everyday");
    case RecipeStarter::small:
        return QStringLiteral("Small & light");
    case RecipeStarter::audio:
        return QStringLiteral("Just the audio");
    }
    return QString();
}

QString symbol(RecipeStarter starter)
{
    switch (starter) {
    case RecipeStarter::everyday:
        return QStringLiteral("film");
    case RecipeStarter::small:
        return QStringLiteral("leaf");
    case RecipeStarter::audio:
        return QStringLiteral("music.note");
    }
    return QString();
}

QString subtitle(RecipeStarter starter)
{
    switch (starter) {
    case RecipeStarter::everyday:
        return QStringLiteral("1080p · MP4");
    case RecipeStarter::small:
        return QStringLiteral("720p · Under 100 MB");
    case RecipeStarter::audio:
        return QStringLiteral("MP3 soundtrack");
    }
    return QString();
}

DownloadRecipe recipe(RecipeStarter starter, const QString& folder)
{
    DownloadRecipe made;
    made.id = QUuid::createUuid();
    made.name = title(starter);
    made.symbol = symbol(starter);
    made.folderPath = folder;
    made.options = RecipeOptions();
    switch (starter) {
    case RecipeStarter::everyday:
        made.options.maximumHeight = 1080;
        made.options.fileType = RecipeFileType::mp4;
        break;
    case RecipeStarter::small:
        made.options.maximumHeight = 720;
        made.options.fileType = RecipeFileType::mp4;
        made.options.maximumMB = 100;
        break;
    case RecipeStarter::audio:
        made.options.maximumHeight = 0;
        made.options.fileType = RecipeFileType::mp3;
        break;
    }
    return made;
}

} // namespace recipestarters

// ---- One recipe card ----

RecipeCard::RecipeCard(const DownloadRecipe& recipe, QWidget* parent) : QWidget(parent), m_recipe(recipe)
{
    setObjectName(QStringLiteral("recipe:") + uuidText(recipe.id));
    auto* outer = column(this, 0);
    auto* surface = new QuietSurface(19, true, this);
    outer->addWidget(surface);
    auto* layout = column(surface, 15, QMargins(18, 18, 18, 18));

    // Top row: icon, default mark, options menu.
    auto* top = new QWidget(surface);
    auto* topRow = row(top, 8);
    m_icon = new Tile(recipe.symbol, 20, QFont::Medium, 44, 14, 0.055, top);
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
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    auto paintMenuIcon = [button = m_menuButton] {
        button->setIcon(symbols::icon(QStringLiteral("ellipsis"), 16, Theme::shared().primary(0.7)));
    };
    paintMenuIcon();
    connect(&Theme::shared(), &Theme::changed, m_menuButton, paintMenuIcon);
    m_menuButton->setFixedSize(22, 24);
    m_menuButton->setToolTip(QStringLiteral("Recipe options"));
    m_menuButton->setAccessibleName(QStringLiteral("Recipe options"));
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_menu = new QMenu(m_menuButton);
    m_edit = m_menu->addAction(QStringLiteral("Edit recipe"));
    m_duplicate = m_menu->addAction(QStringLiteral("Duplicate"));
    m_default = m_menu->addAction(QStringLiteral("Make default"));
    m_menu->addSeparator();
    m_delete = m_menu->addAction(QStringLiteral("Delete recipe"));
    m_menuButton->setMenu(m_menu);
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
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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

    setRecipe(recipe, false);
}

void RecipeCard::setRecipe(const DownloadRecipe& recipe, bool isDefault)
{
    m_recipe = recipe;
    static_cast<Tile*>(m_icon)->setSymbol(recipe.symbol);
    m_name->setToolTip(recipe.name);
    m_name->setFullText(recipe.name);
    m_name->setAccessibleName(recipe.name);
    const QString summary = RecipesView::summary(recipe);
    m_summary->setFullText(summary);
    m_summary->setToolTip(recipe.options.summary() + QStringLiteral(" · ") + recipe.folderPath);
    m_size->setText(RecipesView::sizeLine(recipe));
    m_defaultMark->setVisible(isDefault);
    m_default->setText(isDefault ? QStringLiteral("Remove default") : QStringLiteral("Make default"));
    m_use->setAccessibleDescription(recipe.name);
    m_menuButton->setAccessibleDescription(recipe.name);
    setAccessibleName(recipe.name);
}

bool RecipeCard::showsDefaultMark() const
{
    return m_defaultMark->isVisibleTo(this);
}

QString RecipeCard::sizeText() const
{
    return m_size->text();
}

// ---- The page ----

QString RecipesView::summary(const DownloadRecipe& recipe)
{
    const RecipeOptions& options = recipe.options;
    QString quality;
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
    if (!bytes)
        return QStringLiteral("No size limit");
    return ByteText::size(*bytes) + QStringLiteral(" max");
}

RecipesView::RecipesView(AppModel* model, std::function<void()> useRecipe, QWidget* parent)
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

    bindModel();
    refresh();
}

// The model's signals this page follows. Each one only asks for a refresh; the refreshes of one event
// loop turn run once.
void RecipesView::bindModel()
{
    // The grid shows the recipes and which one is the default; it reads no computed value.
    m_scheduler->follow(m_model, &AppModel::recipesChanged, &AppModel::defaultRecipeIDChanged);
}

QWidget* RecipesView::buildHeader()
{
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
    auto* tile = new Tile(QStringLiteral("square.stack.3d.up"), 30, QFont::Light, 72, 23, 0.04, empty);
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    QLabel* title = text(QStringLiteral("Make yourself a shortcut"), Theme::font(TextStyle::title3, QFont::DemiBold),
                         Tone::primary, empty);
    layout->addWidget(title, 0, Qt::AlignHCenter);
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

RecipeEditor* RecipesView::edit(const DownloadRecipe& recipe)
{
    if (m_editor)
        return m_editor;
    QPointer<AppModel> model(m_model);
    m_editor = new RecipeEditor(
        recipe, false,
        [model](const DownloadRecipe& saved) {
            if (model)
                model->saveRecipe(saved);
        },
        window());
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
    return m_editor;
}

QList<RecipeCard*> RecipesView::cards() const
{
    QList<RecipeCard*> shown;
    for (const QUuid& id : m_order)
        shown.append(m_cards.value(id));
    return shown;
}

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
        if (!order.contains(it.key())) {
            (*it)->hide();
            (*it)->deleteLater();
            it = m_cards.erase(it);
        } else {
            ++it;
        }
    }
    QList<RecipeCard*> added;
    for (const DownloadRecipe& recipe : recipes) {
        RecipeCard* card = m_cards.value(recipe.id);
        if (!card) {
            card = new RecipeCard(recipe, m_gridHolder);
            const QUuid id = recipe.id;
            connect(card, &RecipeCard::editRequested, this, [this, card] { edit(card->recipe()); });
            connect(card, &RecipeCard::duplicateRequested, this,
                    [this, card] { m_model->duplicateRecipe(card->recipe()); });
            connect(card, &RecipeCard::deleteRequested, this, [this, card] { m_model->deleteRecipe(card->recipe()); });
            connect(card, &RecipeCard::defaultToggled, this, [this, id] {
                m_model->setDefaultRecipeID(m_model->defaultRecipeID() == id ? std::nullopt : std::optional<QUuid>(id));
            });
            connect(card, &RecipeCard::useRequested, this, [this, id] {
                m_model->selectRecipe(id);
                if (m_useRecipe)
                    m_useRecipe();
            });
            m_cards.insert(recipe.id, card);
            added.append(card);
        }
        card->setRecipe(recipe, defaultID == recipe.id);
    }
    if (order != m_order) {
        while (m_grid->count() > 0)
            delete m_grid->takeAt(0);
        for (const QUuid& id : order)
            m_grid->addWidget(m_cards.value(id));
        m_order = order;
    }
    for (RecipeCard* card : added) {
        card->show();
        fade::in(card, 200, QEasingCurve::InOutQuad);
    }
}
