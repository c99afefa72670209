/*
 * Builds one scrollable column of cards and keeps it in step with the settings store and the
 * model's download folder. The constructor runs the build steps in screen order, subscribes to
 * changes, then fills the controls once. A user's change to the appearance or copied-link switch
 * goes straight to the store, and a change signal for either key makes the page read both back;
 * the folder text follows the model's signal in the same way. Reading back must not cause a write,
 * so the refresh path moves the controls without running their handlers.
 */
#include "pages/SettingsPage.h"

#include "app/AppResources.h"
#include "app/AppUpdateController.h"
#include "app/AppUpdateSettingsView.h"
#include "app/OnboardingView.h"
#include "model/AppModel.h"
#include "pages/MiddleElidedLabel.h"
#include "pages/PageKit.h"
#include "pages/SegmentedSwitch.h"
#include "pages/SymbolLabel.h"
#include "platform/DesktopServices.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using pagekit::Tone;

namespace {

const QString kAppearanceKey = platform::settingskeys::appearance;
const QString kNotchKey = platform::settingskeys::youtubeNotchPreviewEnabled;

// A row of a symbol and a callout text (a "label with symbol").
QWidget* symbolTitle(const QString& symbol, const QString& title, QWidget* parent, QFont font = {})
{
    // A font that was not sized in pixels reports -1 here, so it counts as "none given" and
    // becomes the callout font. SymbolLabel also takes its symbol size from this pixel size and
    // would use 13 without one.
    if (font.pixelSize() <= 0)
        font = Theme::font(TextStyle::callout);
    auto* label = new pagekit::SymbolLabel(symbol, title, font, Tone::primary, parent);
    // SymbolLabel wraps its text unless told otherwise; a row title has to stay on one line beside
    // its control.
    label->label()->setWordWrap(false);
    return label;
}

} // namespace

// `model` is used without a check, so it must not be null and must live as long as the page.
// `updates` may be null and both functions may be empty; those are tested before use.
SettingsPage::SettingsPage(AppModel* model, AppUpdateController* updates, ShowPage showPage,
                           std::function<bool()> otherWorkIsRunning, QWidget* parent)
    : QWidget(parent), m_model(model), m_updates(updates), m_showPage(std::move(showPage)),
      m_otherWorkIsRunning(std::move(otherWorkIsRunning))
{
    setObjectName(QStringLiteral("settingsPage"));
    setAccessibleName(QStringLiteral("Settings"));
    auto* outer = pagekit::column(this, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* canvas = new QWidget(m_scroll);
    auto* centre = pagekit::row(canvas, 0);
    auto* columnWidget = new QWidget(canvas);
    // The 28 on either side is the stack's own margin, so the cards get at most 776 - 56 = 720
    // pixels however wide the window is.
    columnWidget->setMaximumWidth(720 + 2 * 28);
    auto* stack = pagekit::column(columnWidget, 22, QMargins(28, 28, 28, 28));
    stack->setAlignment(Qt::AlignTop);
    centre->addWidget(columnWidget, 1);
    // The canvas already has its layout at this point, which QScrollArea needs in order to size a
    // resizable widget.
    m_scroll->setWidget(canvas);

    buildHeader(stack, columnWidget);
    buildGeneralCard(stack);
    buildQuickDownloadCard(stack);
    buildPermissionsCard(stack);
    buildYouTubeGroup(stack, columnWidget);
    buildUpdatesCard(stack);
    stack->addStretch(1);

    connect(&platform::SettingsStore::shared(), &platform::SettingsStore::valueChanged, this,
            [this](const QString& key) {
                // Other keys in the shared store have no control that refreshSettings() fills, so
                // their changes are ignored.
                if (key == kAppearanceKey || key == kNotchKey)
                    refreshSettings();
            });
    connect(m_model->recipeSelection(), &RecipeSelectionModel::downloadDirectoryChanged, this,
            &SettingsPage::refreshFolder);
    // Both calls write into widgets that the build steps create, so they have to come after them.
    // They supply the starting values, since the signals above only report later changes.
    refreshSettings();
    refreshFolder();
}

// The page title and its line.
void SettingsPage::buildHeader(QVBoxLayout* stack, QWidget* columnWidget)
{
    auto* header = new QWidget(columnWidget);
    auto* headerColumn = pagekit::column(header, 6);
    headerColumn->addWidget(
        pagekit::text(QStringLiteral("Settings"), Theme::systemFont(28, QFont::DemiBold), Tone::primary, header));
    headerColumn->addWidget(pagekit::text(QStringLiteral("Make Vantle feel like yours."),
                                          Theme::font(TextStyle::callout), Tone::secondary, header));
    stack->addWidget(header);
}

// General: the appearance switch, the download folder and the onboarding again.
void SettingsPage::buildGeneralCard(QVBoxLayout* stack)
{
    QVBoxLayout* general = nullptr;
    stack->addWidget(settingsCard(QStringLiteral("General"), general));
    // settingsCard() has set `general` through its reference parameter. The layout's parent widget
    // is the card itself, which serves as parent for the rows and dividers.
    QWidget* generalCard = general->parentWidget();

    auto* appearanceRow = new QWidget(generalCard);
    auto* appearanceLayout = pagekit::row(appearanceRow, 8);
    appearanceLayout->addWidget(
        symbolTitle(QStringLiteral("circle.lefthalf.filled"), QStringLiteral("Appearance"), appearanceRow));
    appearanceLayout->addStretch(1);
    m_appearance = new pagekit::SegmentedSwitch({QStringLiteral("Light"), QStringLiteral("Dark")},
                                                QStringLiteral("Appearance"), appearanceRow);
    m_appearance->setObjectName(QStringLiteral("appearanceSwitch"));
    m_appearance->setFixedWidth(150);
    // Index 1 is "Dark" because of the order of the segments above; refreshSettings() uses the
    // same mapping the other way round, so the two must change together. The handler only stores
    // the value, as the switch has already moved its own mark.
    m_appearance->picked = [](int index) {
        platform::SettingsStore::shared().setValue(kAppearanceKey,
                                                   index == 1 ? QStringLiteral("dark") : QStringLiteral("light"));
    };
    appearanceLayout->addWidget(m_appearance);
    general->addWidget(appearanceRow);
    general->addWidget(pagekit::divider(generalCard));

    auto* folderRow = new QWidget(generalCard);
    auto* folderLayout = pagekit::row(folderRow, 12);
    auto* folderTexts = new QWidget(folderRow);
    auto* folderColumn = pagekit::column(folderTexts, 5);
    folderColumn->addWidget(symbolTitle(QStringLiteral("folder"), QStringLiteral("Save downloads to"), folderTexts));
    m_folder = new pagekit::MiddleElidedLabel(folderTexts);
    m_folder->setObjectName(QStringLiteral("settingsFolder"));
    m_folder->setFont(Theme::font(TextStyle::caption));
    m_folder->setForegroundRole(QPalette::PlaceholderText);
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderColumn->addWidget(m_folder);
    // The stretch gives the texts all the width the button leaves, so a long path is shortened
    // inside its label instead of pushing the button out.
    folderLayout->addWidget(folderTexts, 1);
    m_changeFolder = new SecondaryButton(QStringLiteral("Change…"), folderRow);
    m_changeFolder->setObjectName(QStringLiteral("settingsChangeFolder"));
    m_changeFolder->setAccessibleName(QStringLiteral("Change…"));
    m_changeFolder->setAccessibleDescription(QStringLiteral("Change the folder downloads are saved to"));
    // The label is not touched here: a newly chosen folder comes back through
    // downloadDirectoryChanged and refreshFolder(), so a cancelled choice needs no handling on
    // this page.
    connect(m_changeFolder, &QAbstractButton::clicked, this,
            [this] { m_model->recipeSelection()->chooseDownloadDirectory(); });
    folderLayout->addWidget(m_changeFolder, 0, Qt::AlignVCenter);
    general->addWidget(folderRow);
    general->addWidget(pagekit::divider(generalCard));

    auto* welcomeRow = new QWidget(generalCard);
    auto* welcomeLayout = pagekit::row(welcomeRow, 8);
    welcomeLayout->addWidget(symbolTitle(QStringLiteral("hand.wave"), QStringLiteral("Welcome"), welcomeRow));
    welcomeLayout->addStretch(1);
    m_showOnboarding = new SecondaryButton(QStringLiteral("Show onboarding"), welcomeRow);
    m_showOnboarding->setObjectName(QStringLiteral("showOnboarding"));
    m_showOnboarding->setAccessibleName(QStringLiteral("Show onboarding"));
    connect(m_showOnboarding, &QAbstractButton::clicked, this, &SettingsPage::showWelcome);
    welcomeLayout->addWidget(m_showOnboarding);
    general->addWidget(welcomeRow);
}

// Quick download: the copied-link switch and what it does.
void SettingsPage::buildQuickDownloadCard(QVBoxLayout* stack)
{
    QVBoxLayout* quick = nullptr;
    stack->addWidget(settingsCard(QStringLiteral("Quick download"), quick));
    QWidget* quickCard = quick->parentWidget();
    m_notch = new QCheckBox(QStringLiteral("Show copied YouTube links at the top of the screen"), quickCard);
    m_notch->setObjectName(QStringLiteral("quickDownloadSwitch"));
    m_notch->setAccessibleName(m_notch->text());
    m_notch->setFont(Theme::font(TextStyle::callout));
    // `clicked` rather than `toggled`: it fires for user input but not for setChecked(), so only a
    // person's choice is written to the store.
    connect(m_notch, &QCheckBox::clicked, this,
            [](bool checked) { platform::SettingsStore::shared().setValue(kNotchKey, checked); });
    quick->addWidget(m_notch);
    quick->addWidget(pagekit::wrappingText(
        QStringLiteral("While Vantle is running, copying a YouTube video link shows its thumbnail and download options "
                       "at the top of your display. Video details are fetched automatically; downloading starts only "
                       "when you click Download."),
        Theme::font(TextStyle::caption), Tone::secondary, quickCard));
    quick->addWidget(pagekit::wrappingText(
        QStringLiteral("Only new YouTube video links are used. Clipboard history is not saved. The preview appears at "
                       "the top of the screen."),
        Theme::font(TextStyle::caption), Tone::secondary, quickCard));
}

// Permissions (the permissions view replaces the stand-in when it lands).
void SettingsPage::buildPermissionsCard(QVBoxLayout* stack)
{
    // Keeps the card's content layout in m_permissions, because setPermissionsView() later empties
    // and refills it.
    stack->addWidget(settingsCard(QStringLiteral("Permissions"), m_permissions));
    {
        // Created without a parent; adding it to the card's layout below gives it one, and with
        // that an owner.
        auto* standIn = new QWidget();
        auto* standInLayout = pagekit::row(standIn, 8);
        auto* manage = new SecondaryButton(QStringLiteral("Manage YouTube sign-in"), standIn);
        manage->setObjectName(QStringLiteral("manageYouTubeSignIn"));
        manage->setAccessibleName(QStringLiteral("Manage YouTube sign-in"));
        connect(manage, &QAbstractButton::clicked, this, &SettingsPage::configureBrowser);
        standInLayout->addWidget(manage);
        standInLayout->addStretch(1);
        m_permissions->addWidget(standIn);
    }
}

// The YouTube sign-in group: a disclosure whose content the sign-in view replaces when it lands.
void SettingsPage::buildYouTubeGroup(QVBoxLayout* stack, QWidget* columnWidget)
{
    // This group does not use settingsCard(): its heading is the toggle button itself, which stays
    // visible while the content below it is hidden.
    QBoxLayout* groupLayout = nullptr;
    QuietSurface* group = pagekit::card(14, groupLayout, true, 0, QMargins(20, 20, 20, 20), columnWidget);
    m_youtubeGroup = group;
    m_youtubeGroup->setObjectName(QStringLiteral("youtube-settings"));
    m_youtubeToggle = new QToolButton(group);
    m_youtubeToggle->setObjectName(QStringLiteral("youtubeSettingsToggle"));
    m_youtubeToggle->setText(QStringLiteral("YouTube sign-in"));
    m_youtubeToggle->setAccessibleName(QStringLiteral("YouTube sign-in"));
    m_youtubeToggle->setCheckable(true);
    m_youtubeToggle->setAutoRaise(true);
    m_youtubeToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_youtubeToggle->setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    // The icon is drawn in a fixed colour, so it has to be made again whenever the theme changes.
    // The same lambda makes the first icon and the later ones.
    const auto toggleIcon = [this] {
        m_youtubeToggle->setIcon(symbols::icon(QStringLiteral("person.crop.circle"), 16, Theme::shared().primary()));
    };
    toggleIcon();
    // With the button as context object, the connection ends when the button is destroyed, so the
    // lambda is not run for a deleted button by the longer-lived shared theme.
    connect(&Theme::shared(), &Theme::changed, m_youtubeToggle, toggleIcon);
    // The button has already flipped its checked state when `clicked` arrives, so `on` is the new
    // state. The setChecked() call in the handler then changes nothing, and it would not emit
    // `clicked` again anyway.
    connect(m_youtubeToggle, &QToolButton::clicked, this, [this](bool on) { setYouTubeSettingsExpanded(on); });
    auto* toggleRow = new QWidget(group);
    auto* toggleLayout = pagekit::row(toggleRow, 2);
    m_youtubeChevron = new SymbolView(QStringLiteral("chevron.right"), 11, toggleRow);
    m_youtubeChevron->setTone(SymbolView::Tone::secondary);
    toggleLayout->addWidget(m_youtubeChevron);
    toggleLayout->addWidget(m_youtubeToggle);
    toggleLayout->addStretch(1);
    groupLayout->addWidget(toggleRow);
    m_youtubeContent = new QWidget(group);
    // The gap of 14 under the toggle belongs to the content's own margins, so it disappears with
    // the content and a closed group has no empty strip.
    m_youtubeContentLayout = pagekit::column(m_youtubeContent, 10, QMargins(0, 14, 0, 0));
    {
        auto* standIn = new QWidget();
        auto* standInLayout = pagekit::row(standIn, 8);
        auto* back = new SecondaryButton(QStringLiteral("Back to downloads"), standIn);
        back->setObjectName(QStringLiteral("backToDownloads"));
        back->setAccessibleName(QStringLiteral("Back to downloads"));
        connect(back, &QAbstractButton::clicked, this, &SettingsPage::returnToDownloads);
        standInLayout->addWidget(back);
        standInLayout->addStretch(1);
        m_youtubeContentLayout->addWidget(standIn);
    }
    groupLayout->addWidget(m_youtubeContent);
    // Starts closed, matching the unchecked button and the right-pointing chevron set above.
    m_youtubeContent->hide();
    // The left alignment keeps the group at its preferred width instead of stretching it across
    // the column like the cards.
    stack->addWidget(m_youtubeGroup, 0, Qt::AlignLeft);
    m_youtubeGroup->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Updates: the update settings view, when the application has an update controller.
void SettingsPage::buildUpdatesCard(QVBoxLayout* stack)
{
    QVBoxLayout* updatesLayout = nullptr;
    stack->addWidget(settingsCard(QStringLiteral("Updates"), updatesLayout));
    // Without a controller the card still appears, with only its title.
    if (m_updates)
        updatesLayout->addWidget(new AppUpdateSettingsView(m_updates, updatesLayout->parentWidget()));
}

// Makes a titled card and hands its layout back through `content`, with the title as first item,
// so whatever the caller adds lands below it. The returned card has no parent yet: the caller must
// put it in a layout, which then gives it an owner.
QWidget* SettingsPage::settingsCard(const QString& title, QVBoxLayout*& content)
{
    QBoxLayout* layout = nullptr;
    QuietSurface* card = pagekit::card(14, layout, true, 14, QMargins(20, 20, 20, 20));
    card->setObjectName(QStringLiteral("settingsCard:") + title);
    card->setAccessibleName(title);
    layout->addWidget(pagekit::text(title, Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary, card));
    // An unchecked downcast, which relies on pagekit::card() creating a vertical box layout when
    // called with these arguments.
    content = static_cast<QVBoxLayout*>(layout);
    return card;
}

// Replaces everything in the card with `view`, which becomes a child of the card through the
// layout. It may be called again to swap the view.
void SettingsPage::setPermissionsView(QWidget* view)
{
    pagekit::clear(m_permissions);
    // The card's title stays; clear() took it too, so put it back first.
    m_permissions->addWidget(
        pagekit::text(QStringLiteral("Permissions"), Theme::font(TextStyle::callout, QFont::DemiBold), Tone::primary));
    m_permissions->addWidget(view);
}

// Swaps only the content of the group; whether the group is open or closed stays as it was,
// because that state sits on the surrounding m_youtubeContent widget.
void SettingsPage::setYouTubeSettingsView(QWidget* view)
{
    pagekit::clear(m_youtubeContentLayout);
    m_youtubeContentLayout->addWidget(view);
}

bool SettingsPage::otherWorkIsRunning() const
{
    // An empty function counts as "nothing else is running".
    return m_otherWorkIsRunning && m_otherWorkIsRunning();
}

void SettingsPage::configureBrowser()
{
    // Has to come first: while the content is hidden it takes no height, and both the group's
    // position and the scroll range would be those of the closed group.
    setYouTubeSettingsExpanded(true);
    // Lay the page out with the group open, then bring the group to the top of the visible area.
    if (QLayout* layout = m_scroll->widget()->layout())
        layout->activate();
    // The canvas layout only places the column; the column's own layout places the group. Walking
    // up from the group activates the layouts in between, so the position read next is current and
    // not the one from before the expansion.
    for (QWidget* w = m_youtubeGroup->parentWidget(); w && w != m_scroll->widget(); w = w->parentWidget()) {
        if (w->layout())
            w->layout()->activate();
    }
    // Measured against the canvas, not the viewport, so the result is directly a scroll bar value
    // and does not depend on how far the page is scrolled now.
    const int target = m_youtubeGroup->mapTo(m_scroll->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int duration = AccessibilitySettings::shared().animationDuration(200);
    // With no duration, or with the page not on screen, there is nothing to animate. setValue()
    // limits the target to the bar's range by itself.
    if (duration == 0 || !isVisible()) {
        bar->setValue(target);
        return;
    }
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(bar->value());
    // The group may sit too low to reach the top. With a target of 900 and a maximum of 700 the
    // animation ends at 700; aiming for 900 would make the bar stop dead at 700 while the easing
    // still ran.
    animation->setEndValue(qMin(target, bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsPage::returnToDownloads()
{
    if (m_showPage)
        m_showPage(WorkspacePage::download());
}

// The one place that changes the open state, used by the toggle's click and by configureBrowser(),
// so button, chevron and content cannot disagree.
void SettingsPage::setYouTubeSettingsExpanded(bool expanded)
{
    m_youtubeToggle->setChecked(expanded);
    m_youtubeChevron->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_youtubeContent->setVisible(expanded);
}

bool SettingsPage::isYouTubeSettingsExpanded() const
{
    // isHidden() asks whether the content itself was hidden. isVisible() would also be false for
    // an open group whenever the page is not on screen.
    return !m_youtubeContent->isHidden();
}

void SettingsPage::showWelcome()
{
    // Allows one sheet at a time. m_welcome is a QPointer and turns null once the closed sheet has
    // been deleted, after which a new one can be opened.
    if (m_welcome)
        return;
    // The welcome screen as a sheet over the window; "Get started" only closes it (the stored onboarding
    // flag belongs to the window's gate, not to this sheet).
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("welcomeSheet"));
    sheet->setAccessibleName(QStringLiteral("Welcome to Vantle"));
    sheet->setWindowTitle(QStringLiteral("Welcome to Vantle"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setFixedSize(600, 610);
    auto* layout = pagekit::column(sheet, 0);
    // The callback is stored inside a child of the sheet, so it holds a guarded pointer that reads
    // null if the sheet has already gone.
    QPointer<QDialog> guard(sheet);
    layout->addWidget(new OnboardingView(
        [guard] {
            if (guard)
                guard->close();
        },
        sheet));
    m_welcome = sheet;
    // open() returns at once and the sheet lives on after this method, which is why it is
    // allocated on the heap and deletes itself on closing.
    sheet->open();
}

bool SettingsPage::isWelcomeShown() const
{
    // Both tests are needed: a closed sheet is deleted a little later, so the pointer can still be
    // set while nothing is shown.
    return m_welcome && m_welcome->isVisible();
}

void SettingsPage::refreshSettings()
{
    const QString appearance =
        platform::SettingsStore::shared().value(kAppearanceKey, QStringLiteral("light")).toString();
    // Anything but exactly "dark" shows as Light. setCurrent() does not call `picked`, so reading
    // the setting does not write it back.
    m_appearance->setCurrent(appearance == QLatin1String("dark") ? 1 : 0);
    const QVariant notch = platform::SettingsStore::shared().value(kNotchKey);
    // A missing value gives an invalid QVariant, so the switch is on until a real bool false is
    // stored; a value of another type also reads as on.
    const bool enabled = notch.typeId() == QMetaType::Bool ? notch.toBool() : true;
    const QSignalBlocker blocker(m_notch);
    m_notch->setChecked(enabled);
}

void SettingsPage::refreshFolder()
{
    // The label gets the whole path and does its own shortening; folderText() returns this full
    // text, not the shortened one on screen.
    m_folder->setFullText(QDir::toNativeSeparators(m_model->recipeSelection()->downloadDirectoryPath()));
}

QString SettingsPage::folderText() const
{
    return m_folder->fullText();
}
