#include "app/VantleApp.h"

#include "app/AppUpdateController.h"
#include "app/ContentView.h"
#include "app/OnboardingView.h"
#include "app/UpdateResultDialog.h"
#include "platform/Leftovers.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"
#include "quickdownload/ClipboardNotchController.h"
#include "transcript/TranscriptWorkspace.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/ScrollAreaAccessible.h"
#include "ui/Theme.h"
#include "views/quickdownload/QuickDownloadPanel.h"
#include "views/quickdownload/QuickDownloadViews.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QString kAppearanceKey = platform::settingskeys::appearance;
const QString kOnboardingKey = platform::settingskeys::hasCompletedOnboarding;
constexpr int kGateAnimationMs = 220;

bool hasCompletedOnboarding()
{
    return platform::SettingsStore::shared().value(kOnboardingKey, false).toBool();
}

} // namespace

VantleApp::VantleApp(QObject* parent) : VantleApp(Options{}, parent) {}

VantleApp::VantleApp(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    // What a copy that ended suddenly left behind (temporary folders, hidden partial outputs) goes, away from
    // this thread.
    platform::removeLeftoversInBackground();
    // The look every view of the window inherits: Fusion with the quiet text field, our palettes and the
    // DejaVu fonts.
    if (!qobject_cast<QuietTextFieldStyle*>(QApplication::style()))
        QApplication::setStyle(new QuietTextFieldStyle());
    QApplication::setFont(Theme::font(TextStyle::body));
    // Scroll areas get our element for assistive technology, which answers nothing for a child index
    // past its children (a screen reader may ask with an index it counted before a scroll bar went
    // away). Installed before any scroll area has an element.
    ScrollAreaAccessible::install();

    m_model = m_options.modelDependencies ? new AppModel(*m_options.modelDependencies, this) : new AppModel(this);
    m_transcript = new TranscriptWorkspace(this);
    m_updates = m_options.makeUpdates ? m_options.makeUpdates(this) : new AppUpdateController(this);
    m_notch = new ClipboardNotchController(this);
    // The quick-download card's desktop side: clipboard, floating panel, session and sleep.
    m_quickPanel = quickdownloadviews::install(m_notch);

    m_window = new QMainWindow();
    m_window->setObjectName(QStringLiteral("main"));
    m_window->setWindowTitle(QStringLiteral("Vantle"));
    m_window->setMinimumSize(940, 610);
    m_window->resize(1140, 720);
    m_root = new QStackedWidget(m_window);
    m_window->setCentralWidget(m_root);
    m_updateDialog = new UpdateResultDialog(
        m_updates, [this]() -> QWidget* { return m_window; }, this);

    buildMenus();
    applyAppearance();
    applyOnboardingGate(false);

    connect(&platform::SettingsStore::shared(), &platform::SettingsStore::valueChanged, this,
            [this](const QString& key) {
                if (key == kAppearanceKey)
                    applyAppearance();
                else if (key == kOnboardingKey)
                    applyOnboardingGate(true);
            });
    connect(&platform::SettingsStore::shared(), &platform::SettingsStore::writeFailureChanged, this,
            &VantleApp::showSettingsWriteFailureNotice);
}

VantleApp::~VantleApp()
{
    delete m_quickPanel;
    delete m_window;
}

QMenuBar* VantleApp::menuBar() const
{
    return m_window->menuBar();
}

void VantleApp::buildMenus()
{
    // There is no File menu with a New Window item: the application has one window.
    QMenu* app = m_window->menuBar()->addMenu(QStringLiteral("Vantle"));
    m_checkForUpdates = app->addAction(QStringLiteral("Check for Updates…"));
    m_checkForUpdates->setEnabled(m_updates->canCheckForUpdates());
    connect(m_checkForUpdates, &QAction::triggered, m_updates, &AppUpdateController::checkForUpdates);
    connect(m_updates, &AppUpdateController::canCheckForUpdatesChanged, this,
            [this] { m_checkForUpdates->setEnabled(m_updates->canCheckForUpdates()); });
    app->addSeparator();
    QAction* quit = app->addAction(QStringLiteral("Quit Vantle"));
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    QMenu* help = m_window->menuBar()->addMenu(QStringLiteral("Help"));
    m_welcome = help->addAction(QStringLiteral("Welcome to Vantle"));
    connect(m_welcome, &QAction::triggered, this,
            [] { platform::SettingsStore::shared().setValue(kOnboardingKey, false); });
}

void VantleApp::applyAppearance()
{
    const QString appearance =
        platform::SettingsStore::shared().value(kAppearanceKey, QStringLiteral("light")).toString();
    Theme::shared().setDark(Theme::isDarkAppearance(appearance));
    m_window->update();
}

void VantleApp::applyOnboardingGate(bool animated)
{
    const bool completed = hasCompletedOnboarding();
    QWidget* previous = m_root->currentWidget();
    if (previous && ((completed && previous == m_content) || (!completed && previous == m_onboarding)))
        return;
    // The switch cross-fades over 0.22 s: the old view's picture fades out above the new view.
    if (animated && previous && m_window->isVisible() && !AccessibilitySettings::shared().reduceMotion()) {
        auto* overlay = new QLabel(m_root);
        overlay->setPixmap(previous->grab());
        overlay->setGeometry(previous->geometry());
        overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* effect = new QGraphicsOpacityEffect(overlay);
        overlay->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
        fade->setDuration(kGateAnimationMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(fade, &QPropertyAnimation::finished, overlay, &QObject::deleteLater);
        overlay->show();
        overlay->raise();
        fade->start();
    }

    QWidget* next = nullptr;
    m_content = nullptr;
    m_onboarding = nullptr;
    if (completed) {
        m_content = new ContentView(m_model, m_transcript, m_updates, m_options.pages);
        next = m_content;
    } else {
        m_onboarding = new OnboardingView([] { platform::SettingsStore::shared().setValue(kOnboardingKey, true); });
        next = m_onboarding;
    }
    m_root->addWidget(next);
    m_root->setCurrentWidget(next);
    if (m_onboarding && next == m_onboarding)
        m_onboarding->setFocus();
    // The view that is no longer shown goes, with everything it owns (the page state, the tool models).
    if (previous) {
        m_root->removeWidget(previous);
        previous->deleteLater();
    }
    for (QObject* child : m_root->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        static_cast<QWidget*>(child)->raise();
}

void VantleApp::show()
{
    m_window->show();
    // The start-up task runs once the window is on screen; the watcher starts only once per run.
    QTimer::singleShot(0, this, &VantleApp::runStartupTask);
}

void VantleApp::runStartupTask()
{
    m_notch->start(m_model, [this] { openDownloader(); });
    m_startupTaskRan = true;
    showUnreadableSettingsNotice();
    showSettingsWriteFailureNotice();
}

void VantleApp::showUnreadableSettingsNotice()
{
    const QString keptAs = platform::SettingsStore::shared().unreadableFileKeptAs();
    if (keptAs.isEmpty() || m_unreadableSettingsNoticeShown)
        return;
    m_unreadableSettingsNoticeShown = true;
    showNotice(QStringLiteral("Settings could not be read"),
               QStringLiteral("Vantle could not read its settings and started with default settings. The "
                              "unreadable file was kept as %1.")
                   .arg(keptAs));
}

// Once per run, from the start-up task on: later failures, and the writes that work again, say nothing more.
void VantleApp::showSettingsWriteFailureNotice()
{
    const QString failure = platform::SettingsStore::shared().writeFailure();
    if (failure.isEmpty() || !m_startupTaskRan || m_settingsWriteFailureNoticeShown)
        return;
    m_settingsWriteFailureNoticeShown = true;
    showNotice(QStringLiteral("Settings cannot be saved"), failure);
}

void VantleApp::showNotice(const QString& title, const QString& text)
{
    auto* box = new QMessageBox(m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    // One plain-text label: the path is the user's and never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(title + QStringLiteral("\n\n") + text);
    box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box->open();
}

void VantleApp::openDownloader()
{
    m_model->requestDownloader();
    raiseWindow();
}

void VantleApp::raiseWindow()
{
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    // A window manager may refuse to hand over focus; that is accepted.
    m_window->activateWindow();
}
