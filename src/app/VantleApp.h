#pragma once

#include "app/ContentView.h"
#include "app/OnboardingView.h"
#include "app/PageFactories.h"
#include "model/AppModel.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AppUpdateController;
class ClipboardNotchController;
class QAction;
class QMainWindow;
class QMenuBar;
class QStackedWidget;
class QuickDownloadPanel;
class TranscriptWorkspace;
class UpdateResultDialog;

// The application: its four long-lived models (made once, kept for the run), the one window "main"
// titled "Vantle", the onboarding gate, the colour scheme from "appearance", the menu commands
// "Check for Updates…" and "Welcome to Vantle", the start-up task (which also says once when the stored
// settings could not be read), the notice shown once per run when settings cannot be saved, and the
// open-downloader action.
class VantleApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Stand-ins for the model's engine and clock (tests); none takes the real ones.
        std::optional<AppModel::Dependencies> modelDependencies;
        // The update controller to use (tests); none makes the real one from this build's information.
        std::function<AppUpdateController*(QObject* parent)> makeUpdates;
        PageFactories pages = defaultPageFactories();
    };

    explicit VantleApp(QObject* parent = nullptr);
    explicit VantleApp(Options options, QObject* parent = nullptr);
    ~VantleApp() override;

    AppModel* model() const { return m_model; }
    TranscriptWorkspace* transcript() const { return m_transcript; }
    AppUpdateController* updates() const { return m_updates; }
    ClipboardNotchController* notch() const { return m_notch; }

    QMainWindow* window() const { return m_window; }
    // The view the window shows now: one of these is null.
    ContentView* contentView() const { return m_content; }
    OnboardingView* onboarding() const { return m_onboarding; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* welcomeAction() const { return m_welcome; }
    QMenuBar* menuBar() const;

    // Shows the window and runs the start-up task (starts the clipboard watcher, once per run).
    void show();
    // Asks for the download page and brings the main window forward.
    void openDownloader();
    // Brings the main window forward: shown, no longer minimised (a maximised window stays maximised),
    // raised and activated (a window manager may refuse the focus).
    void raiseWindow();

private:
    void buildMenus();
    void applyAppearance();
    void applyOnboardingGate(bool animated);
    void runStartupTask();
    void showUnreadableSettingsNotice();
    void showSettingsWriteFailureNotice();
    void showNotice(const QString& title, const QString& text);

    Options m_options;
    AppModel* m_model;
    TranscriptWorkspace* m_transcript;
    AppUpdateController* m_updates;
    ClipboardNotchController* m_notch;
    QuickDownloadPanel* m_quickPanel = nullptr;

    QMainWindow* m_window;
    QStackedWidget* m_root;
    QPointer<ContentView> m_content;
    QPointer<OnboardingView> m_onboarding;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_welcome = nullptr;
    UpdateResultDialog* m_updateDialog = nullptr;
    bool m_unreadableSettingsNoticeShown = false;
    bool m_startupTaskRan = false;
    bool m_settingsWriteFailureNoticeShown = false;
};
