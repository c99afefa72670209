#pragma once

#include "engine/signin/YouTubeConnectionStatus.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class CoalescedRefresh;
class QLabel;
class QMessageBox;
class QPushButton;
class SymbolView;

// The permissions card of the settings page: whether the download folder can be written to, whether the
// YouTube sign-in is in order, and the keyring; probes the folder, chooses another one, opens the
// desktop's privacy settings and resets what this system can reset (the saved sign-in).
//
//   auto* view = new PermissionsSettingsView(model, YouTubeConnectionStatus::shared(),
//                                            [] { return toolsAreBusy(); }, [page] { page->configureBrowser(); });
class PermissionsSettingsView : public QWidget {
    Q_OBJECT
public:
    enum class BadgeState { available, attention, neutral };
    struct Badge {
        QString title;
        BadgeState state;
        bool operator==(const Badge&) const = default;
    };

    PermissionsSettingsView(AppModel* model, YouTubeConnectionStatus& connection,
                            std::function<bool()> otherWorkIsRunning, std::function<void()> configureBrowser,
                            QWidget* parent = nullptr);

    // The badges as they follow from the state (pure, for the card and its tests).
    static Badge folderBadge(bool isChecking, std::optional<bool> folderAccess);
    static Badge signInBadge(const QString& source, const QString& cookieFile,
                             YouTubeConnectionStatus::State connectionState);

    // Work that forbids a reset: an analysis, a converter inspection or conversion, a session check, other
    // work of the window, or a download that has not ended.
    bool hasActiveWork() const;

    // The card's actions (also run by its buttons).
    void checkFolder();
    void chooseFolder();
    void openPrivacySettings();
    // "Reset permissions…": shows the confirmation, or the message when work is active.
    void requestReset();
    // The confirmation's "Reset permissions".
    void resetPermissions();
    // The application became active again: the folder status goes back to not checked (unless a probe runs).
    void applicationBecameActive();

    const std::optional<bool>& folderAccess() const { return m_folderAccess; }
    bool isChecking() const { return m_isChecking; }
    bool isResetting() const { return m_isResetting; }
    const std::optional<QString>& message() const { return m_message; }
    // The confirmation dialog while it is shown.
    QMessageBox* resetConfirmation() const { return m_confirmation; }

Q_SIGNALS:
    void refreshed();

private:
    struct BadgeView;
    void build();
    // ---- Model bindings (all in connectBindings) ----
    void connectBindings();
    void refresh();
    void setMessage(const std::optional<QString>& message);

    AppModel* m_model;
    YouTubeConnectionStatus& m_connection;
    std::function<bool()> m_otherWorkIsRunning;
    std::function<void()> m_configureBrowser;
    CoalescedRefresh* m_refresh;

    std::optional<bool> m_folderAccess;
    bool m_isChecking = false;
    bool m_isResetting = false;
    std::optional<QString> m_message;

    BadgeView* m_folderBadge = nullptr;
    BadgeView* m_signInBadge = nullptr;
    QLabel* m_signInTitle = nullptr;
    QLabel* m_signInDetail = nullptr;
    QPushButton* m_checkAccess = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_manageSignIn = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_messageLabel = nullptr;
    QMessageBox* m_confirmation = nullptr;
};
