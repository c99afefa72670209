#pragma once

#include "engine/signin/YouTubeSessionSource.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class BusyIndicator;
class CoalescedRefresh;
class PrimaryButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class SecondaryButton;
class SymbolView;
class YouTubeConnectionStatus;
class YouTubeSignInModel;

// The YouTube sign-in settings: no sign-in, the cookie store of a browser, or an exported cookies.txt
// file. Walks the user through signing in in the chosen browser, shows and refreshes the shared
// connection status, and leads back to the work that needed the sign-in.
//
// The choices, their checks and the sign-in's message line are the model's (YouTubeSignInModel); this
// view shows them, opens the panels and the browser, and keeps only what belongs to one sheet: whether
// the browser is opening or opened, the copied link and a running connection check.
//
// A widget of its own, so any host can place it: the settings page embeds it in its sign-in section, and
// a sheet can hold it with a check link of its own:
//
//   auto* view = new YouTubeSessionSettings(model, YouTubeConnectionStatus::shared(), /*embedded*/ true,
//                                           checkLink, [sheet] { sheet->close(); }, sheet);
//
// With a check link the return button reads "Back to transcript" and only runs onReturnToDownloads;
// without one it asks the model to retry the work that needed a sign-in first.
class YouTubeSessionSettings : public QWidget {
    Q_OBJECT
public:
    YouTubeSessionSettings(AppModel* model, YouTubeConnectionStatus& connection, bool embedded,
                           std::optional<QUrl> connectionCheckURL, std::function<void()> onReturnToDownloads,
                           QWidget* parent = nullptr);

    // The host's link when given, else the model's.
    std::optional<QUrl> checkLink() const;

    // The view's own operations (also run by its buttons).
    void chooseFile();
    void chooseBrowserFolder();
    void openYouTube();
    void checkConnection();
    void copyLink();

    // View state, for hosts and tests.
    const std::optional<QString>& error() const;
    bool isOpening() const { return m_isOpening; }
    bool browserOpened() const { return m_browserOpened; }
    bool copiedLink() const { return m_copiedLink; }
    bool isChecking() const;

    // Asks for room for its longest lines (hosts that align it to one side give it this width).
    QSize sizeHint() const override;

    // Where the address of the cookies-export help leads.
    static QUrl cookiesHelpURL();

Q_SIGNALS:
    // The view's state changed (after the coalesced refresh has run).
    void refreshed();

private:
    void build();
    QWidget* buildConnectionCard(QWidget* body);
    QWidget* buildSourcePicker(QWidget* body);
    QWidget* buildFileSection(QWidget* body);
    QWidget* buildBrowserSection(QWidget* body);
    void buildAdvancedSection();
    QWidget* buildErrorRow(QWidget* body);
    // ---- Model bindings (all in connectBindings) ----
    void connectBindings();
    void sourceChanged();
    void refresh();

    void returnAction();
    void retryWithoutSignIn();
    void openPrivacySettings();

    AppModel* m_model;
    YouTubeSignInModel* m_signIn;
    YouTubeConnectionStatus& m_connection;
    bool m_embedded;
    std::optional<QUrl> m_connectionCheckURL;
    std::function<void()> m_onReturnToDownloads;

    CoalescedRefresh* m_refresh;

    bool m_isOpening = false;
    bool m_browserOpened = false;
    bool m_copiedLink = false;

    // Widgets.
    QLabel* m_title = nullptr;
    QWidget* m_card = nullptr;
    SymbolView* m_stateSymbol = nullptr;
    BusyIndicator* m_stateBusy = nullptr;
    QLabel* m_stateText = nullptr;
    SecondaryButton* m_checkButton = nullptr;
    QLabel* m_detail = nullptr;
    QLabel* m_lastChecked = nullptr;
    QLabel* m_noLinkHint = nullptr;
    QComboBox* m_picker = nullptr;
    QWidget* m_fileSection = nullptr;
    QLabel* m_cookieName = nullptr;
    SecondaryButton* m_removeFile = nullptr;
    QWidget* m_browserSection = nullptr;
    QWidget* m_folderRow = nullptr;
    QLabel* m_profileName = nullptr;
    QLabel* m_stepOne = nullptr;
    PrimaryButton* m_signInButton = nullptr;
    SecondaryButton* m_copyButton = nullptr;
    QWidget* m_openedLabel = nullptr;
    QLabel* m_openedText = nullptr;
    SecondaryButton* m_browserReturn = nullptr;
    QToolButton* m_advancedToggle = nullptr;
    QWidget* m_advanced = nullptr;
    QWidget* m_profileFieldGroup = nullptr;
    QLineEdit* m_profileField = nullptr;
    SecondaryButton* m_fileReturn = nullptr;
    SecondaryButton* m_retryWithout = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
};
