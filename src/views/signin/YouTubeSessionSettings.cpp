/*
 * Builds the YouTube sign-in panel once and then redraws its changing parts from model state. User
 * actions go to the sign-in model or the app model, or start a platform dialog or a browser;
 * change signals then ask the coalesced refresh to run refresh(), which reads the state again and
 * sets texts, visibility and enabled flags. The view keeps only short-lived flags of its own: a
 * browser is being opened, it was opened, the link was copied. No signal announces those, so code
 * that changes them has to request a refresh itself.
 */
#include "views/signin/YouTubeSessionSettings.h"

#include "engine/signin/BrowserSessionAccess.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "model/AppModel.h"
#include "model/YouTubeSignInModel.h"
#include "platform/DesktopServices.h"
#include "platform/PrivacySettings.h"
#include "ui/CoalescedRefresh.h"
#include "ui/FieldText.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SecondaryButton.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/signin/BusyIndicator.h"
#include "views/signin/YouTubeBrowserLauncher.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using viewkit::column;
using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

namespace {

QFont callout(QFont::Weight weight = QFont::Normal)
{
    return Theme::font(TextStyle::callout, weight);
}

QFont caption()
{
    return Theme::font(TextStyle::caption);
}

QHBoxLayout* row(QWidget* owner, int spacing = 8)
{
    return viewkit::row(owner, spacing);
}

// The accessible name is set from the title only once. A button whose text changes later needs
// both updated together, as refresh() does for the return, sign-in and copy buttons.
SecondaryButton* button(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* b = new SecondaryButton(title, parent);
    b->setObjectName(objectName);
    b->setAccessibleName(title);
    return b;
}

// The last path component of a stored path ("" for an empty one).
QString lastComponent(const QString& path)
{
    // QFileInfo::fileName() is empty for a path that ends in a slash, so trailing slashes go
    // first: "/data/Profile 1/" gives "Profile 1". The size check stops the loop at "/" instead of
    // emptying it.
    QString cleaned = path;
    while (cleaned.size() > 1 && cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    const QString name = QFileInfo(cleaned).fileName();
    // For "/" there is no file name, so the cleaned path itself is returned and the label still
    // shows something.
    return name.isEmpty() ? cleaned : name;
}

// The browser's default data folder, or its nearest existing parent, for the folder panel to start in
// (the data folders live under hidden folders such as ~/.config).
QString folderPanelStart(YouTubeSessionSource source)
{
    // Sources without a default folder start the panel in the home folder.
    const std::optional<QString> folder = BrowserSessionAccess::defaultDirectory(source);
    if (!folder)
        return QDir::homePath();
    QString candidate = *folder;
    // Climbs one level at a time until a folder exists. If ~/.config/a/b and ~/.config/a are
    // missing but ~/.config is there, the panel starts in ~/.config.
    while (!candidate.isEmpty() && !QFileInfo(candidate).isDir()) {
        const QString parent = QFileInfo(candidate).absolutePath();
        // The parent of the root is the root itself, so without this check the loop could run
        // forever when no level counts as a folder.
        if (parent == candidate)
            break;
        candidate = parent;
    }
    return candidate.isEmpty() ? QDir::homePath() : candidate;
}

// The list order is the order of the rows in the picker. Safari is left out, so refresh() finds no
// row for it and clears the selection.
const QList<YouTubeSessionSource::Value> kPickerSources = {
    YouTubeSessionSource::none, YouTubeSessionSource::chrome, YouTubeSessionSource::firefox,
    YouTubeSessionSource::edge, YouTubeSessionSource::brave,  YouTubeSessionSource::file,
};

} // namespace

// The connection status is held by reference and the models by pointer, so they have to outlive
// the view. The sign-in model is taken from the app model once, here.
YouTubeSessionSettings::YouTubeSessionSettings(AppModel* model, YouTubeConnectionStatus& connection, bool embedded,
                                               std::optional<QUrl> connectionCheckURL,
                                               std::function<void()> onReturnToDownloads, QWidget* parent)
    : QWidget(parent), m_model(model), m_signIn(model->youtubeSignIn()), m_connection(connection), m_embedded(embedded),
      m_connectionCheckURL(std::move(connectionCheckURL)), m_onReturnToDownloads(std::move(onReturnToDownloads)),
      m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("youtubeSessionSettings"));
    setAccessibleName(QStringLiteral("YouTube sign-in"));
    // build() has to come first, because refresh() uses the widgets without null checks. The first
    // refresh is called directly, so texts and visibility are right as soon as the constructor
    // returns. Its refreshed() signal reaches no outside listener, since none can be connected
    // yet.
    build();
    connectBindings();
    refresh();
}

const std::optional<QString>& YouTubeSessionSettings::error() const
{
    return m_signIn->error();
}

bool YouTubeSessionSettings::isChecking() const
{
    return m_signIn->isChecking();
}

QUrl YouTubeSessionSettings::cookiesHelpURL()
{
    return QUrl(QStringLiteral("https://github.com/yt-dlp/yt-dlp/wiki/Extractors#exporting-youtube-cookies"));
}

// A link given to the constructor wins over the model's link. The same member also changes the
// return button's title and keeps returnAction() from starting a retry.
std::optional<QUrl> YouTubeSessionSettings::checkLink() const
{
    if (m_connectionCheckURL)
        return m_connectionCheckURL;
    return m_model->youtubeConnectionCheckURL();
}

// ---- Layout ----

QSize YouTubeSessionSettings::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    // Only the width has a floor: a layout hint of 480 becomes 640, while 720 stays 720. The
    // height is passed on as the layout computed it.
    hint.setWidth(std::max(hint.width(), 640));
    return hint;
}

void YouTubeSessionSettings::build()
{
    QWidget* body = this;
    QVBoxLayout* outer = nullptr;
    // Standing alone, the view draws its own card with margins and a title; embedded, it leaves
    // both to its host. The body variable is the parent for the sections in either case. Only this
    // branch creates m_title, so code that uses it must allow for the embedded form.
    if (!m_embedded) {
        auto* surfaceHost = column(this, 0);
        auto* surface = new QuietSurface(14, false, this);
        surface->setObjectName(QStringLiteral("youtubeSessionCard"));
        surfaceHost->addWidget(surface);
        body = surface;
        outer = column(surface, 14, QMargins(20, 20, 20, 20));
        m_title = text(QStringLiteral("YouTube sign-in"), callout(QFont::DemiBold), Tone::primary, surface);
        outer->addWidget(m_title);
    } else {
        outer = column(this, 14);
    }

    // The order of these calls is the order on screen. The file and browser sections are both
    // built up front, and refresh() decides which of them shows, so switching the source never
    // creates or deletes widgets.
    outer->addWidget(buildConnectionCard(body));
    outer->addWidget(wrappingText(QStringLiteral("Most YouTube requests don\u2019t need sign-in. Your selected browser "
                                                 "is used only if YouTube asks for verification."),
                                  callout(), Tone::secondary, body));
    outer->addWidget(buildSourcePicker(body));
    outer->addWidget(buildFileSection(body));
    outer->addWidget(buildBrowserSection(body));

    // This return button serves the cookies file source; the browser section has its own. Both
    // start without a title because refresh() gives them the same text, which depends on the
    // pending work.
    m_fileReturn = button(QString(), QStringLiteral("fileReturnButton"), body);
    connect(m_fileReturn, &QAbstractButton::clicked, this, &YouTubeSessionSettings::returnAction);
    outer->addWidget(m_fileReturn, 0, Qt::AlignLeft);

    // Shown only while no source is selected and a retry is pending; refresh() controls this.
    m_retryWithout = button(QStringLiteral("Retry without sign-in"), QStringLiteral("retryWithoutSignIn"), body);
    connect(m_retryWithout, &QAbstractButton::clicked, this, &YouTubeSessionSettings::retryWithoutSignIn);
    outer->addWidget(m_retryWithout, 0, Qt::AlignLeft);

    outer->addWidget(buildErrorRow(body));

    outer->addWidget(wrappingText(QStringLiteral("Optional and local to this computer. Browser data is read only when "
                                                 "a download needs sign-in; it is never bundled when you share the "
                                                 "app."),
                                  caption(), Tone::secondary, body));
}

// The connection card: the state with "Check connection", its detail, when it was checked and the hint
// for a missing link.
QWidget* YouTubeSessionSettings::buildConnectionCard(QWidget* body)
{
    auto* card = new QuietSurface(10, false, body);
    card->setObjectName(QStringLiteral("connectionCard"));
    m_card = card;
    auto* cardColumn = column(card, 8, QMargins(12, 12, 12, 12));
    auto* stateRow = new QWidget(card);
    auto* stateLayout = row(stateRow, 8);
    // The symbol and the busy mark share one place in the row. refresh() shows exactly one of
    // them, so the text beside them keeps its position.
    m_stateSymbol = new SymbolView(QStringLiteral("circle.dotted"), 13, stateRow);
    m_stateBusy = new BusyIndicator(16, stateRow);
    m_stateText = text(QString(), callout(QFont::DemiBold), Tone::primary, stateRow);
    m_stateText->setObjectName(QStringLiteral("connectionState"));
    m_checkButton = button(QStringLiteral("Check connection"), QStringLiteral("checkConnection"), stateRow);
    connect(m_checkButton, &QAbstractButton::clicked, this, &YouTubeSessionSettings::checkConnection);
    stateLayout->addWidget(m_stateSymbol);
    stateLayout->addWidget(m_stateBusy);
    stateLayout->addWidget(m_stateText);
    stateLayout->addStretch(1);
    stateLayout->addWidget(m_checkButton);
    cardColumn->addWidget(stateRow);
    m_detail = wrappingText(QString(), caption(), Tone::secondary, card);
    m_detail->setObjectName(QStringLiteral("connectionDetail"));
    m_lastChecked = text(QString(), caption(), Tone::secondary, card);
    m_lastChecked->setObjectName(QStringLiteral("connectionCheckedAt"));
    m_noLinkHint = wrappingText(QStringLiteral("Paste a YouTube link to enable the connection check."), caption(),
                                Tone::secondary, card);
    m_noLinkHint->setObjectName(QStringLiteral("noCheckLinkHint"));
    cardColumn->addWidget(m_detail);
    cardColumn->addWidget(m_lastChecked);
    cardColumn->addWidget(m_noLinkHint);
    return card;
}

QWidget* YouTubeSessionSettings::buildSourcePicker(QWidget* body)
{
    auto* pickerSurface = new QuietSurface(11, false, body);
    auto* pickerRow = new QHBoxLayout(pickerSurface);
    pickerRow->setContentsMargins(10, 10, 10, 10);
    pickerRow->setSpacing(8);
    pickerRow->addWidget(text(QStringLiteral("Your browser"), callout(), Tone::primary, pickerSurface));
    m_picker = new QComboBox(pickerSurface);
    m_picker->setObjectName(QStringLiteral("sourcePicker"));
    m_picker->setAccessibleName(QStringLiteral("Your browser"));
    m_picker->setFont(callout());
    // Each row shows the title but carries the raw value as its data. The choice is stored and
    // found again by that value, so rows can be reordered without changing what a saved setting
    // means.
    for (YouTubeSessionSource::Value value : kPickerSources) {
        const YouTubeSessionSource source(value);
        m_picker->addItem(source.title(), source.rawValue());
    }
    // QComboBox emits activated only for a choice by the user. With currentIndexChanged, the
    // setCurrentIndex() in refresh() would write back to the model; for a stored text that is not
    // listed, index -1 would replace it with an empty string.
    connect(m_picker, &QComboBox::activated, this,
            [this](int index) { m_signIn->setSource(m_picker->itemData(index).toString()); });
    pickerRow->addWidget(m_picker, 1);
    return pickerSurface;
}

// The cookies file: its name, "Choose file…", "Remove" and the export help link.
QWidget* YouTubeSessionSettings::buildFileSection(QWidget* body)
{
    m_fileSection = new QWidget(body);
    auto* fileColumn = column(m_fileSection, 14);
    auto* fileRow = new QWidget(m_fileSection);
    auto* fileLayout = row(fileRow);
    m_cookieName = text(QString(), callout(), Tone::primary, fileRow);
    m_cookieName->setObjectName(QStringLiteral("cookieFileName"));
    // The Ignored policy keeps a long file name from widening the window. The label takes the
    // space the buttons leave, and the tooltip set in refresh() holds the full path.
    m_cookieName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    fileLayout->addWidget(m_cookieName, 1);
    auto* chooseFileButton = button(QStringLiteral("Choose file\u2026"), QStringLiteral("chooseCookieFile"), fileRow);
    connect(chooseFileButton, &QAbstractButton::clicked, this, &YouTubeSessionSettings::chooseFile);
    fileLayout->addWidget(chooseFileButton);
    m_removeFile = button(QStringLiteral("Remove"), QStringLiteral("removeCookieFile"), fileRow);
    // Connected straight to the model. The view keeps no copy of the path and follows through
    // cookieFileChanged.
    connect(m_removeFile, &QAbstractButton::clicked, m_signIn, &YouTubeSignInModel::removeCookieFile);
    fileLayout->addWidget(m_removeFile);
    fileColumn->addWidget(fileRow);
    // A flat button styled as a link keeps the keyboard focus and the clicked signal of a button.
    // The tooltip shows the address before it is opened.
    auto* help = new QPushButton(QStringLiteral("How to export YouTube cookies"), m_fileSection);
    help->setObjectName(QStringLiteral("cookiesHelp"));
    help->setFlat(true);
    help->setCursor(Qt::PointingHandCursor);
    help->setFont(caption());
    help->setToolTip(cookiesHelpURL().toString());
    help->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 0; text-decoration: underline; color: %1; }")
            .arg(Theme::shared().blue().name()));
    connect(help, &QAbstractButton::clicked, this,
            [] { platform::DesktopServices::shared().openUrl(cookiesHelpURL()); });
    fileColumn->addWidget(help, 0, Qt::AlignLeft);
    return m_fileSection;
}

// The browser: its folder, the sign-in steps, the return button, the Advanced disclosure and the keyring
// note.
QWidget* YouTubeSessionSettings::buildBrowserSection(QWidget* body)
{
    m_browserSection = new QWidget(body);
    auto* browserColumn = column(m_browserSection, 14);
    m_folderRow = new QWidget(m_browserSection);
    auto* folderLayout = row(m_folderRow);
    m_profileName = text(QString(), callout(), Tone::primary, m_folderRow);
    m_profileName->setObjectName(QStringLiteral("browserProfile"));
    // As with the cookies file name, a long profile name must not set the minimum width of the
    // row.
    m_profileName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    folderLayout->addWidget(m_profileName, 1);
    auto* chooseFolderButton =
        button(QStringLiteral("Choose browser folder\u2026"), QStringLiteral("chooseBrowserFolder"), m_folderRow);
    connect(chooseFolderButton, &QAbstractButton::clicked, this, &YouTubeSessionSettings::chooseBrowserFolder);
    folderLayout->addWidget(chooseFolderButton);
    browserColumn->addWidget(m_folderRow);
    m_stepOne = wrappingText(QString(), callout(), Tone::primary, m_browserSection);
    browserColumn->addWidget(m_stepOne);
    auto* signInRow = new QWidget(m_browserSection);
    auto* signInLayout = row(signInRow);
    m_signInButton = new PrimaryButton(QStringLiteral("Sign in to YouTube"), signInRow);
    m_signInButton->setObjectName(QStringLiteral("signInToYouTube"));
    connect(m_signInButton, &QAbstractButton::clicked, this, &YouTubeSessionSettings::openYouTube);
    signInLayout->addWidget(m_signInButton);
    signInLayout->addStretch(1);
    m_copyButton = button(QStringLiteral("Copy link"), QStringLiteral("copySignInLink"), signInRow);
    connect(m_copyButton, &QAbstractButton::clicked, this, &YouTubeSessionSettings::copyLink);
    signInLayout->addWidget(m_copyButton);
    browserColumn->addWidget(signInRow);
    // The note that the browser was opened, as a symbol with wrapping text. It appears only after
    // a launch reported no error while the same source was still selected.
    m_openedLabel = new QWidget(m_browserSection);
    auto* openedLayout = row(m_openedLabel, 6);
    auto* openedSymbol = new SymbolView(QStringLiteral("arrow.up.forward.app"), 11, m_openedLabel);
    openedSymbol->setTone(SymbolView::Tone::secondary);
    openedLayout->addWidget(openedSymbol, 0, Qt::AlignTop);
    m_openedText = wrappingText(QString(), caption(), Tone::secondary, m_openedLabel);
    m_openedText->setObjectName(QStringLiteral("browserOpenedText"));
    openedLayout->addWidget(m_openedText, 1);
    browserColumn->addWidget(m_openedLabel);
    browserColumn->addWidget(
        text(QStringLiteral("2. Return to Vantle to continue."), callout(), Tone::primary, m_browserSection));
    m_browserReturn = button(QString(), QStringLiteral("returnButton"), m_browserSection);
    connect(m_browserReturn, &QAbstractButton::clicked, this, &YouTubeSessionSettings::returnAction);
    browserColumn->addWidget(m_browserReturn, 0, Qt::AlignLeft);

    m_advancedToggle = new QToolButton(m_browserSection);
    m_advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    m_advancedToggle->setText(QStringLiteral("Advanced"));
    m_advancedToggle->setAccessibleName(QStringLiteral("Advanced"));
    m_advancedToggle->setCheckable(true);
    m_advancedToggle->setAutoRaise(true);
    m_advancedToggle->setArrowType(Qt::RightArrow);
    m_advancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_advancedToggle->setFont(callout());
    m_advancedToggle->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    browserColumn->addWidget(m_advancedToggle, 0, Qt::AlignLeft);
    // Creates m_advanced, so it has to run before the hide() and the layout call below.
    buildAdvancedSection();
    // The toggle starts unchecked, and toggled is emitted only on a change, so the closed state
    // has to be set by hand. Without this the section would be open beside an arrow that points
    // right.
    m_advanced->hide();
    connect(m_advancedToggle, &QToolButton::toggled, this, [this](bool open) {
        m_advancedToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_advanced->setVisible(open);
    });
    browserColumn->addWidget(m_advanced);
    browserColumn->addWidget(wrappingText(QStringLiteral("Your desktop may ask to unlock the keyring when you retry."),
                                          caption(), Tone::secondary, m_browserSection));
    return m_browserSection;
}

// Inside the browser section: the profile field, "Disconnect browser", the privacy settings and their note.
void YouTubeSessionSettings::buildAdvancedSection()
{
    m_advanced = new QWidget(m_browserSection);
    m_advanced->setObjectName(QStringLiteral("advancedSection"));
    auto* advancedColumn = column(m_advanced, 10, QMargins(0, 8, 0, 0));
    // The field and its hint sit in a group of their own, so that refresh() can hide both for
    // Safari and leave the rest of the section visible.
    m_profileFieldGroup = new QWidget(m_advanced);
    auto* profileColumn = column(m_profileFieldGroup, 10);
    m_profileField = new QLineEdit(m_profileFieldGroup);
    m_profileField->setObjectName(QStringLiteral("profileField"));
    m_profileField->setPlaceholderText(QStringLiteral("Browser profile (optional, e.g. Default or Profile 1)"));
    m_profileField->setAccessibleName(QStringLiteral("Browser profile"));
    m_profileField->setFont(callout());
    // QLineEdit emits textChanged for text set by code as well as for typing, unlike textEdited.
    // Code that fills this field should therefore write only the model's current profile, as
    // refresh() does.
    connect(m_profileField, &QLineEdit::textChanged, m_signIn, &YouTubeSignInModel::setProfile);
    profileColumn->addWidget(m_profileField);
    profileColumn->addWidget(
        wrappingText(QStringLiteral("If you use multiple profiles, sign in with the same profile you enter here."),
                     caption(), Tone::secondary, m_profileFieldGroup));
    advancedColumn->addWidget(m_profileFieldGroup);
    // The local name hides QObject::disconnect for the rest of this function.
    auto* disconnect = button(QStringLiteral("Disconnect browser"), QStringLiteral("disconnectBrowser"), m_advanced);
    connect(disconnect, &QAbstractButton::clicked, m_signIn, &YouTubeSignInModel::disconnectBrowser);
    advancedColumn->addWidget(disconnect, 0, Qt::AlignLeft);
    auto* privacy = button(QStringLiteral("Privacy & Security\u2026"), QStringLiteral("privacySettings"), m_advanced);
    connect(privacy, &QAbstractButton::clicked, this, &YouTubeSessionSettings::openPrivacySettings);
    advancedColumn->addWidget(privacy, 0, Qt::AlignLeft);
    advancedColumn->addWidget(wrappingText(
        QStringLiteral("If the system blocks browser-data access (a locked keyring, a Snap or Flatpak browser), review "
                       "its permissions here. You can also choose Cookies file above instead of sharing browser-folder "
                       "access."),
        caption(), Tone::secondary, m_advanced));
}

QWidget* YouTubeSessionSettings::buildErrorRow(QWidget* body)
{
    m_errorRow = new QWidget(body);
    auto* errorLayout = row(m_errorRow, 6);
    errorLayout->addWidget(new SymbolView(QStringLiteral("exclamationmark.circle"), 13, m_errorRow), 0, Qt::AlignTop);
    m_errorText = wrappingText(QString(), callout(), Tone::primary, m_errorRow);
    m_errorText->setObjectName(QStringLiteral("signInError"));
    // Makes the message selectable with the mouse, so that the user can copy it, including the
    // launcher's own error text that openYouTube() appends.
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(m_errorText, 1);
    return m_errorRow;
}

// ---- Model bindings: every signal this view listens to is connected here ----

void YouTubeSessionSettings::connectBindings()
{
    // The source change goes through a slot of its own instead of follow(), because the view's
    // flags for the old source must be cleared before the next redraw.
    connect(m_signIn, &YouTubeSignInModel::sourceChanged, this, &YouTubeSessionSettings::sourceChanged);
    m_refresh->follow(m_signIn, &YouTubeSignInModel::isCheckingChanged);
    m_refresh->follow(m_signIn, &YouTubeSignInModel::profileChanged, &YouTubeSignInModel::cookieFileChanged,
                      &YouTubeSignInModel::errorChanged);
    // The connection status is an object of its own beside the sign-in model, so its state, detail
    // and time are followed separately. A check can change several of them, which is why the
    // redraw is coalesced.
    m_refresh->follow(&m_connection, &YouTubeConnectionStatus::stateChanged, &YouTubeConnectionStatus::detailChanged,
                      &YouTubeConnectionStatus::checkedAtChanged);
    // The model's inputs of this view: the analysis flag, the check link (link text and the links of the
    // jobs, which come and go with their rows) and the pending retry (analysis and queue sign-in flags, the
    // queue area, the sign-in retry area). A job's progress does not concern it.
    m_refresh->follow(m_model->analysis(), &LinkAnalysisModel::isAnalyzingChanged, &LinkAnalysisModel::linkTextChanged,
                      &LinkAnalysisModel::analysisNeedsSessionChanged);
    m_refresh->follow(m_model->queue(), &DownloadQueueModel::queueStateChanged,
                      &DownloadQueueModel::needsSessionChanged);
    m_refresh->follow(m_model, &AppModel::signInRetryChanged);
    m_refresh->follow(m_model->queue()->listModel(), &QAbstractItemModel::rowsInserted,
                      &QAbstractItemModel::rowsRemoved, &QAbstractItemModel::modelReset);
}

void YouTubeSessionSettings::sourceChanged()
{
    // A new sign-in choice: what this sheet showed for the old one goes (the model forgets the rest).
    m_browserOpened = false;
    // m_isOpening is left alone here: a launch for the old source may still be running, and the
    // callback in openYouTube() clears the flag when it ends.
    m_copiedLink = false;
    m_refresh->request();
}

// Rewrites the whole view from the current state instead of tracking what changed, so it can run
// at any time and any number of times. A new widget that depends on state is set here, and the
// signal behind that state belongs in connectBindings().
void YouTubeSessionSettings::refresh()
{
    const YouTubeSessionSource source = m_signIn->source();
    const bool sourceChosen = source != YouTubeSessionSource::none;
    const bool browserChosen = source.isBrowser();
    const YouTubeConnectionStatus::State state = m_connection.state();
    // Read once, so that the check button and the hint about a missing link agree within one pass.
    const std::optional<QUrl> link = checkLink();

    // Connection card.
    const bool busy = sourceChosen && state == YouTubeConnectionStatus::State::checking;
    // With no source selected, the connection state is ignored: even while it says checking, the
    // card shows the minus symbol and "Not connected".
    m_stateBusy->setVisible(busy);
    m_stateSymbol->setVisible(!busy);
    if (!sourceChosen)
        m_stateSymbol->setSymbol(QStringLiteral("minus.circle"));
    else if (state == YouTubeConnectionStatus::State::connected)
        m_stateSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
    else if (state == YouTubeConnectionStatus::State::needsAttention)
        m_stateSymbol->setSymbol(QStringLiteral("exclamationmark.circle"));
    else
        m_stateSymbol->setSymbol(QStringLiteral("circle.dotted"));
    m_stateText->setText(sourceChosen ? YouTubeConnectionStatus::rawValue(state) : QStringLiteral("Not connected"));
    m_checkButton->setVisible(sourceChosen);
    // The check needs a link and nothing else in progress: no check according to the model or the
    // connection status, no link analysis and no browser launch. With a link present and an
    // analysis running, the button stays disabled until isAnalyzingChanged brings the next
    // refresh.
    m_checkButton->setEnabled(!m_signIn->isChecking() && state != YouTubeConnectionStatus::State::checking && link &&
                              !m_model->analysis()->isAnalyzing() && !m_isOpening);
    m_detail->setVisible(sourceChosen);
    // Without a detail from the connection status, the label explains that choosing a browser
    // proves nothing yet.
    m_detail->setText(m_connection.detail() ? *m_connection.detail()
                                            : QStringLiteral("Selecting a browser does not confirm a connection. "
                                                             "Check it using a YouTube video link."));
    // Only a reported detail can be selected for copying; the standing explanation cannot.
    m_detail->setTextInteractionFlags(m_connection.detail() ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    m_lastChecked->setVisible(sourceChosen && m_connection.checkedAt().has_value());
    // The time is converted to the local zone before it is split into date and time. With a
    // 24-hour locale, 9 March 2025 at 14:05 reads "Last checked: 9 Mar 2025, 14:05". Without a
    // time the label is hidden, so its old text does no harm.
    if (const std::optional<QDateTime>& at = m_connection.checkedAt()) {
        const QDateTime local = at->toLocalTime();
        const QLocale locale;
        m_lastChecked->setText(QStringLiteral("Last checked: ") +
                               locale.toString(local.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
                               locale.toString(local.time(), QLocale::ShortFormat));
    }
    // Explains the disabled check button in the one case the user can solve by pasting a link.
    m_noLinkHint->setVisible(sourceChosen && !link);

    // Picker: no row is selected for a stored text it does not list.
    const int index = m_picker->findData(m_signIn->sourceText());
    // findData() gives -1 for a value without a row, and setCurrentIndex(-1) clears the selection.
    // The stored setting itself stays untouched.
    if (m_picker->currentIndex() != index)
        m_picker->setCurrentIndex(index);

    // Return buttons.
    QString returnTitle = QStringLiteral("Back to downloads");
    // The fixed link wins over a pending retry. A view opened with one always reads "Back to
    // transcript"; otherwise a pending retry gives the retry title, and with neither it is "Back
    // to downloads".
    if (m_connectionCheckURL)
        returnTitle = QStringLiteral("Back to transcript");
    else if (m_model->hasPendingYouTubeRetry())
        returnTitle = QStringLiteral("I\u2019ve signed in \u2014 retry");
    // Returning can start a retry, so it waits until a browser launch and a running analysis have
    // ended.
    const bool returnEnabled = !m_isOpening && !m_model->analysis()->isAnalyzing();
    for (SecondaryButton* b : {m_browserReturn, m_fileReturn}) {
        b->setText(returnTitle);
        b->setAccessibleName(returnTitle);
        b->setEnabled(returnEnabled);
    }

    // Sections.
    const QString& cookieFile = m_signIn->cookieFile();
    m_fileSection->setVisible(source == YouTubeSessionSource::file);
    // Only the last path component is shown: "/home/u/cookies.txt" reads "cookies.txt".
    m_cookieName->setText(cookieFile.isEmpty() ? QStringLiteral("No cookies file selected")
                                               : lastComponent(cookieFile));
    m_cookieName->setToolTip(cookieFile);
    m_removeFile->setVisible(!cookieFile.isEmpty());
    // With the file source there is nothing to return with until a file is chosen. The button in
    // the browser section has no such condition.
    m_fileReturn->setVisible(source == YouTubeSessionSource::file && !cookieFile.isEmpty());

    m_browserSection->setVisible(browserChosen);
    // Safari has no row in the picker, but the model's source may still name it. The folder row
    // and the profile field are then hidden.
    const bool safari = source == YouTubeSessionSource::safari;
    m_folderRow->setVisible(browserChosen && !safari);
    m_profileFieldGroup->setVisible(!safari);
    const QString& profile = m_signIn->profile();
    // The profile can be a plain name or a full path: "Profile 1" stays as it is, and a path
    // ending in "/Default" reads "Default". An empty profile means automatic.
    m_profileName->setText(profile.isEmpty() ? QStringLiteral("Browser profile: Automatic")
                                             : QStringLiteral("Browser profile: ") + lastComponent(profile));
    m_profileName->setToolTip(profile);
    // Typing in the field sets the profile, and the model's change signal can lead back here while
    // the user is still editing. Whatever writes the text must therefore leave the cursor alone
    // when the text is already the same.
    fieldtext::show(m_profileField, profile);
    m_stepOne->setText(QStringLiteral("1. Open YouTube in ") + source.title() +
                       QStringLiteral(" and complete any sign-in or verification."));
    m_signInButton->setText(m_isOpening ? QStringLiteral("Opening browser\u2026")
                                        : QStringLiteral("Sign in to YouTube"));
    m_signInButton->setAccessibleName(m_signInButton->text());
    m_signInButton->setEnabled(!m_isOpening);
    // "Link copied" stays until the source changes; no timer puts the old title back.
    m_copyButton->setText(m_copiedLink ? QStringLiteral("Link copied") : QStringLiteral("Copy link"));
    m_copyButton->setAccessibleName(m_copyButton->text());
    // The text below names the current source. That is right because sourceChanged() clears the
    // flag, so a launch of one browser is never reported under the name of another.
    m_openedLabel->setVisible(browserChosen && m_browserOpened);
    m_openedText->setText(QStringLiteral("YouTube opened in ") + source.title() +
                          QStringLiteral(". Return here when you\u2019re ready."));

    // With a source selected, the return button offers the retry instead, so the two do not appear
    // for the same state.
    m_retryWithout->setVisible(source == YouTubeSessionSource::none && m_model->hasPendingYouTubeRetry());
    m_retryWithout->setEnabled(!m_model->analysis()->isAnalyzing());

    m_errorRow->setVisible(m_signIn->error().has_value());
    // Set even when there is no error, since the row around it is hidden then.
    m_errorText->setText(m_signIn->errorText());

    // Emitted last, so that listeners find every widget already updated.
    Q_EMIT refreshed();
}

// ---- Simple actions ----

void YouTubeSessionSettings::returnAction()
{
    // With a fixed link the view was opened for a check of that link, and no download is retried.
    // Otherwise the model is asked each time, also under the title "Back to downloads"; this
    // method does not test for a pending retry itself.
    if (!m_connectionCheckURL)
        m_model->retryAfterYouTubeSignIn();
    // Calling an empty std::function throws, hence the test. The callback comes last because it
    // may close the view, and no member is used after it.
    if (m_onReturnToDownloads)
        m_onReturnToDownloads();
}

// Makes the same model call as returnAction(). That it runs without sign-in follows from the
// source being none, the only state in which its button shows.
void YouTubeSessionSettings::retryWithoutSignIn()
{
    m_model->retryAfterYouTubeSignIn();
    if (m_onReturnToDownloads)
        m_onReturnToDownloads();
}

void YouTubeSessionSettings::openPrivacySettings()
{
    // A false result means no settings page could be opened. The advice then appears in the error
    // row through the model's errorChanged.
    if (!platform::PrivacySettings::openPrivacySettings())
        m_signIn->setError(QStringLiteral("Open your desktop\u2019s privacy settings to manage Vantle\u2019s access."));
}

void YouTubeSessionSettings::copyLink()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        // FullyEncoded keeps percent escapes such as %20, so the copied text is a valid address
        // wherever it is pasted.
        clipboard->setText(m_model->youtubeSignInURL().toString(QUrl::FullyEncoded));
    }
    m_copiedLink = true;
    // The flag belongs to the view and has no signal, so the new button title needs this request.
    m_refresh->request();
}

// ---- Longer operations ----

void YouTubeSessionSettings::chooseFile()
{
    const std::optional<QString> path = platform::DesktopServices::shared().chooseFile(
        QStringLiteral("Choose a YouTube cookies.txt file in Netscape format."), QStringLiteral("Use cookies file"));
    // A cancelled dialog gives no path, and the file chosen before stays in use.
    if (path && !path->isEmpty())
        m_signIn->useCookieFile(*path);
}

void YouTubeSessionSettings::chooseBrowserFolder()
{
    // Read once, so the start folder and the prompt name the same browser.
    const YouTubeSessionSource source = m_signIn->source();
    const std::optional<QString> chosen = platform::DesktopServices::shared().chooseFolder(
        folderPanelStart(source),
        QStringLiteral("Select your ") + source.title() +
            QStringLiteral(" folder or the profile you use for YouTube (for example Default or Profile 1)."),
        QStringLiteral("Use browser folder"));
    // Makes the path absolute and removes "..", doubled and trailing slashes, so "/home/u/x/../y/"
    // is passed on as "/home/u/y".
    if (chosen && !chosen->isEmpty())
        m_signIn->useBrowserFolder(QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath()));
}

// Opens the sign-in page in the selected browser. The work has two halves: the checks and flags
// here, and the callback, which reports the result and ends the opening state.
void YouTubeSessionSettings::openYouTube()
{
    const QString sourceText = m_signIn->sourceText();
    const YouTubeSessionSource source = m_signIn->source();
    const std::optional<platform::BrowserLauncher::Application> application =
        YouTubeBrowserLauncher::application(source);
    // Without an installed browser nothing is started, so the opening flag is not touched and the
    // buttons stay usable for another try.
    if (!application) {
        m_signIn->setError(
            source.title() +
            QStringLiteral(" could not be found. Choose an installed browser, or copy the link and open it "
                           "yourself."));
        return;
    }
    // A new attempt removes the error of the last one, so that a message shown afterwards belongs
    // to this launch.
    m_signIn->setError(std::nullopt);
    m_browserOpened = false;
    // Set before open() is called. If the callback ran during that call, setting the flag
    // afterwards would leave the buttons disabled for good.
    m_isOpening = true;
    m_refresh->request();
    // The view can be deleted while the browser starts. The guarded pointer then reads null and
    // the callback returns without touching it.
    QPointer<YouTubeSessionSettings> guard(this);
    platform::BrowserLauncher::open(
        m_model->youtubeSignInURL(), *application, this,
        [guard, sourceText, title = source.title()](const std::optional<QString>& error) {
            if (!guard)
                return;
            // The result counts only for the source it was started for. If the user switches from
            // Chrome to Firefox during the launch, neither the error nor the success note for
            // Chrome appears.
            if (guard->m_signIn->sourceText() == sourceText) {
                if (error)
                    guard->m_signIn->setError(QStringLiteral("Couldn\u2019t open ") + title +
                                              QStringLiteral(". Use Copy link to open YouTube in that browser, then "
                                                             "return and retry. ") +
                                              *error);
                else
                    guard->m_browserOpened = true;
            }
            // Outside the comparison on purpose: after a change of source the launch has ended all
            // the same, and without this the sign-in, return and check buttons would stay
            // disabled.
            guard->m_isOpening = false;
            guard->m_refresh->request();
        });
}

void YouTubeSessionSettings::checkConnection()
{
    // The link is read again at the click, because the model may have changed since the last
    // coalesced refresh enabled the button. Without a link nothing happens.
    if (const std::optional<QUrl> link = checkLink())
        m_signIn->checkConnection(*link);
}
