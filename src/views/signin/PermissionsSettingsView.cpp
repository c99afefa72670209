/*
 * Shows what is known about folder access and the YouTube sign-in, and lets the user check the
 * folder, choose another or reset the saved access. Handlers change the member state and then
 * request a coalesced refresh, which rewrites the badges, texts and enabled states from those
 * members and the models. The folder probe and the system reset run on a worker and post their
 * results back to the main thread, where all view state is changed. The flags m_isChecking and
 * m_isResetting keep the two operations from overlapping.
 */
#include "views/signin/PermissionsSettingsView.h"

#include "model/AppModel.h"
#include "model/YouTubeSignInModel.h"
#include "platform/FolderProbe.h"
#include "platform/MainThread.h"
#include "platform/PrivacySettings.h"
#include "ui/CoalescedRefresh.h"
#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

namespace {

// Shared by requestReset and resetPermissions, which both refuse to go on while work is running.
const QString kBusyMessage = QStringLiteral("Finish or cancel active work before resetting permissions.");

QFont callout(QFont::Weight weight = QFont::Normal)
{
    return Theme::font(TextStyle::callout, weight);
}

// The accessible name is the plain title, while the visible text first goes through
// viewkit::actionTitle. The object name identifies the button independently of its wording.
QPushButton* button(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(viewkit::actionTitle(title), parent);
    b->setObjectName(objectName);
    b->setAccessibleName(title);
    b->setFont(callout());
    return b;
}

} // namespace

// The capsule badge of a permission row: a symbol and a short title.
struct PermissionsSettingsView::BadgeView : public QWidget {
    explicit BadgeView(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(8, 5, 8, 5);
        layout->setSpacing(4);
        symbol = new SymbolView(QStringLiteral("circle.dotted"), 11, this);
        label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFont(Theme::systemFont(11, QFont::Medium));
        layout->addWidget(symbol);
        layout->addWidget(label);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Fills in the badge and does not make the widget visible; for a BadgeView this name hides
    // QWidget::show(). Each case sets the symbol, its tone and the text colour together, so
    // nothing is left over from the previous state.
    void show(const Badge& badge)
    {
        label->setText(badge.title);
        setAccessibleName(badge.title);
        switch (badge.state) {
        case BadgeState::available:
            symbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
            symbol->setTone(SymbolView::Tone::primary);
            label->setForegroundRole(QPalette::WindowText);
            break;
        case BadgeState::attention:
            symbol->setSymbol(QStringLiteral("exclamationmark.circle"));
            symbol->setTone(SymbolView::Tone::secondary);
            label->setForegroundRole(QPalette::PlaceholderText);
            break;
        case BadgeState::neutral:
            symbol->setSymbol(QStringLiteral("circle.dotted"));
            symbol->setTone(SymbolView::Tone::secondary);
            label->setForegroundRole(QPalette::PlaceholderText);
            break;
        }
        current = badge;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF area(rect());
        // A radius of half the height turns both ends into half circles: a badge 24 high gets a
        // radius of 12.
        capsule.addRoundedRect(area, area.height() / 2, area.height() / 2);
        p.fillPath(capsule, Theme::shared().primary(0.045));
    }

    SymbolView* symbol;
    QLabel* label;
    Badge current{QString(), BadgeState::neutral};
};

PermissionsSettingsView::PermissionsSettingsView(AppModel* model, YouTubeConnectionStatus& connection,
                                                 std::function<bool()> otherWorkIsRunning,
                                                 std::function<void()> configureBrowser, QWidget* parent)
    : QWidget(parent), m_model(model), m_connection(connection), m_otherWorkIsRunning(std::move(otherWorkIsRunning)),
      m_configureBrowser(std::move(configureBrowser)), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("permissionsSettings"));
    setAccessibleName(QStringLiteral("Permissions"));
    // The widgets must exist before refresh() writes to them. The direct call at the end fills
    // them in during construction instead of waiting for a requested refresh.
    build();
    connectBindings();
    refresh();
}

// Without a verdict the badge is neutral and reads "Not checked". A running check replaces only
// the title, so the state still follows folderAccess; checkFolder clears the verdict first, which
// makes its "Checking" badge neutral.
PermissionsSettingsView::Badge PermissionsSettingsView::folderBadge(bool isChecking, std::optional<bool> folderAccess)
{
    BadgeState state = BadgeState::neutral;
    QString title = QStringLiteral("Not checked");
    if (folderAccess) {
        state = *folderAccess ? BadgeState::available : BadgeState::attention;
        title = *folderAccess ? QStringLiteral("Writable") : QStringLiteral("Needs access");
    }
    if (isChecking)
        title = QStringLiteral("Checking");
    return {title, state};
}

PermissionsSettingsView::Badge PermissionsSettingsView::signInBadge(const QString& source, const QString& cookieFile,
                                                                    YouTubeConnectionStatus::State connectionState)
{
    using State = YouTubeConnectionStatus::State;
    // A source of "none" wins over the connection state, so a result from an earlier check does
    // not show once sign-in is off.
    if (source == QLatin1String("none"))
        return {QStringLiteral("Off"), BadgeState::neutral};
    const BadgeState state = connectionState == State::connected        ? BadgeState::available
                             : connectionState == State::needsAttention ? BadgeState::attention
                                                                        : BadgeState::neutral;
    // Only the title changes for a missing cookies file; the state still follows the connection.
    // For example, "file" with an empty path and needsAttention gives "Not selected" with the
    // attention symbol.
    if (source == QLatin1String("file") && cookieFile.isEmpty())
        return {QStringLiteral("Not selected"), state};
    switch (connectionState) {
    case State::notChecked:
        return {QStringLiteral("Not checked"), state};
    case State::checking:
        return {QStringLiteral("Checking"), state};
    case State::connected:
        return {QStringLiteral("Last check passed"), state};
    case State::needsAttention:
        return {QStringLiteral("Needs attention"), state};
    }
    // The switch returns for each of its four cases; this line covers a value outside them, so
    // that every path returns a badge.
    return {QStringLiteral("Not checked"), state};
}

void PermissionsSettingsView::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // One permission row: symbol, title, badge, and the detail under them.
    const auto permissionRow = [this, column](const QString& title, const QString& symbol, const QString& detail,
                                              QLabel** titleLabel, QLabel** detailLabel) {
        auto* rowWidget = new QWidget(this);
        auto* rowColumn = new QVBoxLayout(rowWidget);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(6);
        auto* head = new QWidget(rowWidget);
        auto* headLayout = new QHBoxLayout(head);
        headLayout->setContentsMargins(0, 0, 0, 0);
        headLayout->setSpacing(10);
        auto* symbolView = new SymbolView(symbol, 13, head);
        symbolView->setTone(SymbolView::Tone::secondary);
        symbolView->setFixedWidth(19);
        headLayout->addWidget(symbolView);
        QLabel* name = text(title, callout(QFont::Medium), Tone::primary, head);
        headLayout->addWidget(name);
        headLayout->addStretch(1);
        auto* badge = new BadgeView(head);
        headLayout->addSpacing(4);
        headLayout->addWidget(badge);
        rowColumn->addWidget(head);
        QLabel* detailText = wrappingText(detail, Theme::font(TextStyle::caption), Tone::secondary, rowWidget);
        rowColumn->addWidget(detailText);
        column->addWidget(rowWidget);
        // The label pointers are optional outputs. Only the sign-in row asks for them, because
        // refresh() rewrites its title and detail; the folder and keyring rows keep the text given
        // here.
        if (titleLabel)
            *titleLabel = name;
        if (detailLabel)
            *detailLabel = detailText;
        return badge;
    };

    m_folderBadge = permissionRow(QStringLiteral("Download folder"), QStringLiteral("folder"),
                                  QStringLiteral("Write access to your selected save location."), nullptr, nullptr);
    m_folderBadge->setObjectName(QStringLiteral("folderBadge"));
    auto* folderButtons = new QWidget(this);
    auto* folderButtonsLayout = new QHBoxLayout(folderButtons);
    folderButtonsLayout->setContentsMargins(0, 0, 0, 0);
    m_checkAccess = button(QStringLiteral("Check access"), QStringLiteral("checkFolderAccess"), folderButtons);
    connect(m_checkAccess, &QAbstractButton::clicked, this, &PermissionsSettingsView::checkFolder);
    m_chooseFolder =
        button(QStringLiteral("Choose folder\u2026"), QStringLiteral("chooseDownloadFolder"), folderButtons);
    connect(m_chooseFolder, &QAbstractButton::clicked, this, &PermissionsSettingsView::chooseFolder);
    folderButtonsLayout->addWidget(m_checkAccess);
    folderButtonsLayout->addWidget(m_chooseFolder);
    folderButtonsLayout->addStretch(1);
    column->addWidget(folderButtons);
    column->addWidget(viewkit::divider(this));

    m_signInBadge = permissionRow(QStringLiteral("Browser access"), QStringLiteral("globe"), QString(), &m_signInTitle,
                                  &m_signInDetail);
    m_signInBadge->setObjectName(QStringLiteral("signInBadge"));
    m_signInTitle->setObjectName(QStringLiteral("signInRowTitle"));
    m_signInDetail->setObjectName(QStringLiteral("signInRowDetail"));
    m_manageSignIn = button(QStringLiteral("Manage YouTube sign-in"), QStringLiteral("manageYouTubeSignIn"), this);
    // The callback may be empty, and calling an empty std::function throws, hence the test.
    connect(m_manageSignIn, &QAbstractButton::clicked, this, [this] {
        if (m_configureBrowser)
            m_configureBrowser();
    });
    column->addWidget(m_manageSignIn, 0, Qt::AlignLeft);
    column->addWidget(viewkit::divider(this));

    BadgeView* keyring = permissionRow(
        QStringLiteral("Keyring"), QStringLiteral("key"),
        QStringLiteral(
            "The desktop keyring manages browser-key access. Its approval status isn\u2019t available here."),
        nullptr, nullptr);
    keyring->setObjectName(QStringLiteral("keyringBadge"));
    // Set once here; refresh() does not touch this badge, since the row reports no status of its
    // own.
    keyring->show(Badge{QStringLiteral("System managed"), BadgeState::neutral});
    column->addWidget(viewkit::divider(this));

    auto* actions = new QWidget(this);
    auto* actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* privacy = button(QStringLiteral("Privacy & Security\u2026"), QStringLiteral("privacySettings"), actions);
    connect(privacy, &QAbstractButton::clicked, this, &PermissionsSettingsView::openPrivacySettings);
    actionsLayout->addWidget(privacy);
    actionsLayout->addStretch(1);
    actionsLayout->addSpacing(8);
    m_reset = button(QStringLiteral("Reset permissions\u2026"), QStringLiteral("resetPermissions"), actions);
    connect(m_reset, &QAbstractButton::clicked, this, &PermissionsSettingsView::requestReset);
    actionsLayout->addWidget(m_reset);
    column->addWidget(actions);

    m_messageLabel = wrappingText(QString(), Theme::font(TextStyle::caption), Tone::secondary, this);
    m_messageLabel->setObjectName(QStringLiteral("permissionsMessage"));
    column->addWidget(m_messageLabel);

    // A font sized in points reports a pixel size of -1. Labels with such a font get the callout
    // font here, at the end of build(), when all rows are already children of the view.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(w); label && label->font().pixelSize() <= 0)
            label->setFont(callout());
    }
}

// ---- Model bindings: every signal this view listens to is connected here ----

void PermissionsSettingsView::connectBindings()
{
    // The verdict belongs to the previous folder, so it is forgotten before the refresh; otherwise
    // the new folder would be shown as "Writable" without having been probed.
    connect(m_model->recipeSelection(), &RecipeSelectionModel::downloadDirectoryChanged, this, [this] {
        m_folderAccess.reset();
        m_refresh->request();
    });
    m_refresh->follow(m_model->youtubeSignIn(), &YouTubeSignInModel::sourceChanged,
                      &YouTubeSignInModel::cookieFileChanged);
    m_refresh->follow(&m_connection, &YouTubeConnectionStatus::stateChanged);
    // The signal belongs to QGuiApplication, while instance() returns a QCoreApplication pointer,
    // so the connection is made only if the cast succeeds.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                applicationBecameActive();
        });
    }
}

// Rewrites every changing part of the view from the current state, so it can run at any time and
// any number of times with the same outcome.
void PermissionsSettingsView::refresh()
{
    m_folderBadge->show(folderBadge(m_isChecking, m_folderAccess));
    const QString& source = m_model->youtubeSignIn()->sourceText();
    const QString& cookieFile = m_model->youtubeSignIn()->cookieFile();
    m_signInTitle->setText(source == QLatin1String("file") ? QStringLiteral("Cookies file")
                                                           : QStringLiteral("Browser access"));
    m_signInDetail->setText(source == QLatin1String("none")
                                ? QStringLiteral("Optional. Connect only when YouTube needs it.")
                                : QStringLiteral("Confirmed by the last session check, not by selecting a browser."));
    m_signInBadge->show(signInBadge(source, cookieFile, m_connection.state()));

    // Both folder buttons are locked during a check and during a reset. The reset button is locked
    // only during a reset: clicked during a check, it stays usable and requestReset answers with
    // the busy message.
    m_checkAccess->setEnabled(!m_isChecking && !m_isResetting);
    m_chooseFolder->setEnabled(!m_isChecking && !m_isResetting);
    m_manageSignIn->setEnabled(!m_isResetting);
    m_reset->setEnabled(!m_isResetting);
    m_reset->setText(m_isResetting ? QStringLiteral("Resetting\u2026") : QStringLiteral("Reset permissions\u2026"));
    // The accessible name follows the visible text, so a screen reader also gets the "Resetting"
    // wording.
    m_reset->setAccessibleName(m_reset->text());
    // Without a message the label is hidden, so it takes no room in the column.
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
    // Emitted last, so a listener finds the widgets already updated.
    Q_EMIT refreshed();
}

// Replaces the current message; nullopt removes it. The label itself changes with the requested
// refresh.
void PermissionsSettingsView::setMessage(const std::optional<QString>& message)
{
    m_message = message;
    m_refresh->request();
}

// True while an analysis, a converter inspection or conversion, a connection check, work reported
// by the owner's callback or an active queued job is running. It does not cover this view's own
// folder check, which callers test separately through m_isChecking.
bool PermissionsSettingsView::hasActiveWork() const
{
    if (m_model->analysis()->isAnalyzing() || m_model->converter()->isInspectingConverterFile() ||
        m_model->converter()->converterStatus() == ConversionStatus::converting ||
        m_connection.state() == YouTubeConnectionStatus::State::checking)
        return true;
    // An empty callback counts as no other work.
    if (m_otherWorkIsRunning && m_otherWorkIsRunning())
        return true;
    const QList<DownloadJob>& jobs = m_model->queue()->jobs();
    return std::any_of(jobs.cbegin(), jobs.cend(), [](const DownloadJob& job) { return isActive(job.status); });
}

// Probes the folder on a worker, since file system access can block, for instance on a slow drive.
// The old verdict and message are cleared first, so the view shows "Checking" until the result is
// posted back.
void PermissionsSettingsView::checkFolder()
{
    if (m_isChecking || m_isResetting)
        return;
    // A copy of the address is kept for the comparison when the result arrives; the worker itself
    // gets only the local path.
    const QUrl folder = m_model->recipeSelection()->downloadDirectory();
    m_isChecking = true;
    m_folderAccess.reset();
    m_message.reset();
    m_refresh->request();
    QPointer<QObject> receiver(this);
    const QString path = folder.toLocalFile();
    platform::WorkerPool::run([receiver, folder, path] {
        const bool writable = platform::probeFolderWritable(path);
        platform::postToMainThread(receiver, [receiver, folder, writable] {
            // The receiver was made from this view, so the cast leads back to its real type.
            auto* view = static_cast<PermissionsSettingsView*>(receiver.data());
            // A result counts only for the folder it was taken from. If the check began on /a and
            // the model now says /b, the verdict for /a is dropped and the badge returns to "Not
            // checked".
            if (view->m_model->recipeSelection()->downloadDirectory() == folder) {
                view->m_folderAccess = writable;
                if (!writable)
                    view->m_message = QStringLiteral(
                        "Vantle couldn\u2019t write to this folder. Choose it again or check the folder\u2019s "
                        "permissions. The drive may also be unavailable or full.");
            }
            // Cleared whether or not the result was used; otherwise the folder buttons would stay
            // disabled and every later check would return at once.
            view->m_isChecking = false;
            view->m_refresh->request();
        });
    });
}

void PermissionsSettingsView::chooseFolder()
{
    m_model->recipeSelection()->chooseDownloadDirectory();
    // Also done in the handler for downloadDirectoryChanged; doing it here clears the verdict even
    // when that signal does not arrive, so the folder has to be checked again.
    m_folderAccess.reset();
    m_refresh->request();
}

void PermissionsSettingsView::openPrivacySettings()
{
    // Success needs no message here; the text tells the user to open the settings by hand when the
    // call reports failure.
    if (!platform::PrivacySettings::openPrivacySettings())
        setMessage(QStringLiteral("Open your desktop\u2019s privacy settings to manage Vantle\u2019s access."));
}

void PermissionsSettingsView::requestReset()
{
    // Checked before asking, so the user does not confirm a reset that would then be refused.
    if (hasActiveWork() || m_isChecking) {
        setMessage(kBusyMessage);
        return;
    }
    // The box is opened without blocking, so a second request can arrive while it is still up;
    // that request is ignored.
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Reset Vantle\u2019s permissions?"),
                                QStringLiteral("Reset Vantle\u2019s permissions?"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("resetConfirmation"));
    box->setInformativeText(
        QStringLiteral("This disconnects Vantle\u2019s saved browser or cookies file. Your files, Recipes, and "
                       "preferences are kept. Keyring approvals are managed by your desktop."));
    box->setTextFormat(Qt::PlainText);
    QPushButton* confirm = box->addButton(QStringLiteral("Reset permissions"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmReset"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelReset"));
    // Cancel answers both Enter and Esc, so the reset needs a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_confirmation = box;
    // The clicked button is compared by pointer, independently of its text or role. The member is
    // cleared first, so a new request can open another box whatever the answer was.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* clicked) {
        m_confirmation = nullptr;
        if (clicked == confirm)
            resetPermissions();
    });
    // Covers a box that goes away without a button click. The comparison keeps the late
    // destruction of an old box from clearing the pointer to a newer one.
    connect(box, &QObject::destroyed, this, [this, box] {
        if (m_confirmation == box)
            m_confirmation = nullptr;
    });
    box->open();
}

void PermissionsSettingsView::resetPermissions()
{
    // The conditions are tested again because work may have started while the confirmation was
    // open.
    if (m_isResetting || m_isChecking || hasActiveWork()) {
        setMessage(kBusyMessage);
        return;
    }
    // Set before the model is touched, so a refresh caused by its signals already shows the reset
    // as running.
    m_isResetting = true;
    m_message.reset();
    // Saved browser access is cleared here, before the worker starts. That is why all three result
    // messages can say it was cleared, even when the system's own reset fails or is unsupported.
    m_model->clearYouTubeSessionAccess();
    // A verdict from before the reset may no longer hold afterwards, so the folder goes back to
    // "Not checked".
    m_folderAccess.reset();
    m_refresh->request();
    QPointer<QObject> receiver(this);
    // Only the system call runs on the worker; its result travels back by value, and the members
    // are changed on the main thread.
    platform::WorkerPool::run([receiver] {
        const platform::PrivacySettings::ResetResult result = platform::PrivacySettings::resetApplicationPermissions();
        platform::postToMainThread(receiver, [receiver, result] {
            auto* view = static_cast<PermissionsSettingsView*>(receiver.data());
            // Cleared for every result, which lets the refresh below enable the buttons again.
            view->m_isResetting = false;
            switch (result) {
            case platform::PrivacySettings::ResetResult::accepted:
                view->m_message = QStringLiteral("The system accepted the reset and browser access was cleared. "
                                                 "Restart Vantle before checking access again.");
                break;
            case platform::PrivacySettings::ResetResult::failed:
                view->m_message = QStringLiteral("Saved browser access was cleared, but the system couldn\u2019t "
                                                 "complete the permission reset. Review Privacy & Security, then "
                                                 "restart Vantle.");
                break;
            case platform::PrivacySettings::ResetResult::unsupported:
                view->m_message = QStringLiteral(
                    "This system has no per-app privacy permissions to reset. Saved browser access was cleared.");
                break;
            }
            view->m_refresh->request();
        });
    });
}

// Access may have been changed in another application while this one was in the background, so
// returning to it discards the verdict instead of showing an old one. No new check is started.
void PermissionsSettingsView::applicationBecameActive()
{
    // A running check has already cleared the verdict and will set a fresh one itself.
    if (m_isChecking)
        return;
    m_folderAccess.reset();
    m_refresh->request();
}
