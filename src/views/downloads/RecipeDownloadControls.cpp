/*
 * Draws the recipe menu button and the badge below it, and keeps both in step with the selection
 * model. Model signals go to a scheduler, which calls one refresh that rewrites the tooltip,
 * rebuilds the menu and updates the badge. Menu choices go the other way, into the model or the
 * manage callback, and the display follows from the signals that come back. An adjustment runs in
 * a separate editor that hands its result to the model.
 */
#include "views/downloads/RecipeDownloadControls.h"

#include "model/RecipeSelectionModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/downloads/LastPathComponent.h"
#include "views/downloads/RecipeEditor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using downloadviews::lastPathComponent;
using viewkit::column;
using viewkit::row;
using viewkit::Tone;
using viewkit::wrappingText;

namespace {

// "Recipes" between the sliders symbol and a small chevron, white on a black rounded block with a faint
// white hairline, in both colour schemes.
class RecipesMenuButton : public QPushButton {
public:
    explicit RecipesMenuButton(QWidget* parent) : QPushButton(parent)
    {
        setFont(Theme::systemFont(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Left to right: margin, symbol, gap, text, gap, chevron, margin. A text 50 pixels wide
        // gives 13 + 14 + 7 + 50 + 7 + 10 + 13 = 114. The painting steps through the same numbers,
        // so change both together.
        const int width = 13 + 14 + 7 + metrics.horizontalAdvance(QStringLiteral("Recipes")) + 7 + 10 + 13;
        return {width, metrics.height() + 20};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Paints the whole button without calling the base class, so the style adds no frame or menu
    // arrow of its own. Pressed and focus states therefore have to be drawn here as well.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the one-pixel outline, centred on its path, lies
        // inside the widget and is not clipped.
        const QRectF block = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(block, 10, 10);
        p.fillPath(shape, isDown() ? QColor(40, 40, 40) : QColor(Qt::black));
        // Keyboard focus shows only in this outline: its alpha rises from 40 to 127.
        p.setPen(QPen(QColor(255, 255, 255, int(255 * (hasFocus() ? 0.5 : 0.16))), 1));
        p.drawPath(shape);
        p.setPen(Qt::white);
        // Left edge of the next piece: the symbol at 13, the text at 34 and, after a text 50 wide,
        // the chevron at 91, which ends at 101 and leaves the right margin of 13.
        qreal x = 13;
        const QRectF area = rect();
        p.setFont(symbols::font(12, QFont::DemiBold));
        p.drawText(QRectF(x, 0, 14, area.height()), Qt::AlignCenter,
                   symbols::glyph(QStringLiteral("slider.horizontal.3")));
        x += 14 + 7;
        // Back from the symbol font to the button's own, the one the text was measured with.
        p.setFont(font());
        const int textWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("Recipes"));
        p.drawText(QRectF(x, 0, textWidth, area.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Recipes"));
        x += textWidth + 7;
        p.setFont(symbols::font(9, QFont::DemiBold));
        p.drawText(QRectF(x, 0, 10, area.height()), Qt::AlignCenter, symbols::glyph(QStringLiteral("chevron.down")));
    }
};

// A capsule of the primary colour at 7 % behind its content.
class Capsule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Capped at 11: a badge 20 high gets fully round ends with radius 10, while one 40 high
        // keeps corners of 11 instead of bulging into half circles.
        const qreal radius = qMin(height(), 22) / 2.0;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        p.fillPath(shape, Theme::shared().primary(0.07));
    }
};

} // namespace

RecipeDownloadControls::RecipeDownloadControls(RecipeSelectionModel* model, std::function<void()> manage,
                                               QWidget* parent)
    : QWidget(parent), m_model(model), m_manage(std::move(manage)),
      m_scheduler(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("recipeControls"));
    setMaximumWidth(170);
    auto* layout = column(this, 8);

    m_button = new RecipesMenuButton(this);
    m_button->setObjectName(QStringLiteral("recipeMenuButton"));
    m_button->setAccessibleName(QStringLiteral("Select a download recipe"));
    m_menu = new QMenu(m_button);
    m_menu->setObjectName(QStringLiteral("recipeMenu"));
    m_button->setMenu(m_menu);
    layout->addWidget(m_button, 0, Qt::AlignRight);

    m_badge = new Capsule(this);
    m_badge->setObjectName(QStringLiteral("recipeBadge"));
    auto* badgeRow = row(m_badge, 4, QMargins(9, 5, 9, 5));
    auto* check = new SymbolView(QStringLiteral("checkmark"), 10, m_badge);
    badgeRow->addWidget(check, 0, Qt::AlignVCenter);
    m_badgeText = wrappingText(QString(), Theme::systemFont(10, QFont::Medium), Tone::primary, m_badge);
    m_badgeText->setObjectName(QStringLiteral("recipeBadgeText"));
    // Room for two lines and 2 pixels to spare; with a line spacing of 13 that is 28. A longer
    // name cannot make the badge taller.
    m_badgeText->setMaximumHeight(m_badgeText->fontMetrics().lineSpacing() * 2 + 2);
    badgeRow->addWidget(m_badgeText, 1);
    layout->addWidget(m_badge, 0, Qt::AlignRight);

    // Both calls need the button, menu and badge to exist. The direct refresh shows the model's
    // present state without waiting for a first signal.
    bindModel();
    refresh();
}

// The model's signals these controls follow; all of them only ask for one refresh per event-loop turn.
void RecipeDownloadControls::bindModel()
{
    // The menu and the tooltip read these fields; the badge reads the recipe selection area (the selected
    // recipe and whether the options differ from it).
    m_scheduler->follow(m_model, &RecipeSelectionModel::recipesChanged, &RecipeSelectionModel::selectedRecipeIDChanged,
                        &RecipeSelectionModel::downloadOptionsChanged, &RecipeSelectionModel::downloadDirectoryChanged,
                        &RecipeSelectionModel::recipeSelectionChanged);
}

void RecipeDownloadControls::refresh()
{
    const QString summary = m_model->downloadOptions().summary();
    // Just the folder's last component, to keep the tooltip short.
    m_button->setToolTip(summary + QStringLiteral(" · ") + lastPathComponent(m_model->downloadDirectoryPath()));
    rebuildMenu();

    const std::optional<DownloadRecipe> selected = m_model->selectedRecipe();
    // Without a selected recipe the badge is only hidden and keeps its old text, which is why
    // badgeText() checks the visibility first.
    m_badge->setVisible(selected.has_value());
    if (selected) {
        const bool modified = m_model->recipeIsModified();
        m_badgeText->setText(selected->name + (modified ? QStringLiteral(" · modified") : QString()));
        m_badge->setAccessibleName(QStringLiteral("Selected recipe: ") + selected->name +
                                   (modified ? QStringLiteral(", modified") : QString()));
        m_badge->setToolTip(selected->name + QStringLiteral(" · ") + summary);
    }
}

void RecipeDownloadControls::rebuildMenu()
{
    // Deletes the old actions, which the menu owns, and their connections with them. An action
    // pointer taken from the menu must not be kept across a refresh.
    m_menu->clear();
    const std::optional<QUuid> selected = m_model->selectedRecipeID();
    QAction* custom = m_menu->addAction(QStringLiteral("Custom download"));
    custom->setCheckable(true);
    custom->setChecked(!selected.has_value());
    connect(custom, &QAction::triggered, this, [this] { m_model->selectRecipe(std::nullopt); });
    const QList<DownloadRecipe>& recipes = m_model->recipes();
    if (!recipes.isEmpty()) {
        m_menu->addSection(QStringLiteral("Saved recipes"));
        for (const DownloadRecipe& recipe : recipes) {
            QAction* entry = m_menu->addAction(viewkit::actionTitle(recipe.name));
            entry->setCheckable(true);
            // An empty selection equals no id, so then just "Custom download" is checked.
            entry->setChecked(selected == recipe.id);
            entry->setData(recipe.id);
            // Captured by value, because the loop's reference points into the model's list, which
            // may have changed by the time the entry is clicked.
            const QUuid id = recipe.id;
            connect(entry, &QAction::triggered, this, [this, id] { m_model->selectRecipe(id); });
        }
    }
    m_menu->addSeparator();
    QAction* adjustAction = m_menu->addAction(QStringLiteral("Adjust this download…"));
    connect(adjustAction, &QAction::triggered, this, [this] { adjust(); });
    QAction* manageAction = m_menu->addAction(QStringLiteral("Manage recipes…"));
    connect(manageAction, &QAction::triggered, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_manage)
            m_manage();
    });
}

bool RecipeDownloadControls::showsBadge() const
{
    // Relative to these controls, so a hidden page does not make the badge count as hidden.
    return m_badge->isVisibleTo(this);
}

QString RecipeDownloadControls::badgeText() const
{
    return showsBadge() ? m_badgeText->text() : QString();
}

DownloadRecipe RecipeDownloadControls::adjustmentRecipe() const
{
    DownloadRecipe recipe;
    recipe.id = QUuid::createUuid();
    const std::optional<DownloadRecipe> selected = m_model->selectedRecipe();
    recipe.name = selected ? selected->name : QStringLiteral("Custom download");
    recipe.symbol = QStringLiteral("slider.horizontal.3");
    // Folder and options are the page's current ones, not those stored in the selected recipe, so
    // changes already made on the page carry over into the sheet.
    recipe.folderPath = m_model->downloadDirectoryPath();
    recipe.options = m_model->downloadOptions();
    return recipe;
}

RecipeEditor* RecipeDownloadControls::adjust()
{
    // While an editor exists it is returned as it is, so a second request neither opens another
    // nor resets what has been entered.
    if (m_editor)
        return m_editor;
    // The callback runs later, when the model may be gone; the guarded pointer turns null then and
    // the result is dropped.
    QPointer<RecipeSelectionModel> model(m_model);
    m_editor = new RecipeEditor(
        adjustmentRecipe(), true,
        [model](const DownloadRecipe& adjusted) {
            if (model)
                model->applyOnce(adjusted);
        },
        window());
    // The editor deletes itself on closing, which clears the guarded m_editor, so the next call
    // builds a new one from the page's state at that time.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
    return m_editor;
}
