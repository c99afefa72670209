#pragma once

#include "app/WorkspacePage.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppModel;
class AppUpdateController;
class QCheckBox;
class QDialog;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SecondaryButton;

namespace pagekit {
class MiddleElidedLabel;
class SegmentedSwitch;
} // namespace pagekit

// The settings page: General (appearance, download folder, welcome screen), Quick download, the
// permissions card, the YouTube sign-in group and Updates. The appearance and quick-download switches
// write their stored settings directly; everything else goes through the model or the window.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    using ShowPage = std::function<void(const WorkspacePage&)>;
    SettingsPage(AppModel* model, AppUpdateController* updates, ShowPage showPage,
                 std::function<bool()> otherWorkIsRunning, QWidget* parent = nullptr);

    // The permissions card's and the YouTube sign-in group's content; until their views are put in, the
    // page shows stand-ins that offer the actions the window binds.
    void setPermissionsView(QWidget* view);
    void setYouTubeSettingsView(QWidget* view);

    // The window's bindings handed to the hosted views.
    bool otherWorkIsRunning() const;
    // Expands the YouTube sign-in group and scrolls it to the top (animated unless Reduce Motion is on).
    void configureBrowser();
    void returnToDownloads();

    bool isWelcomeShown() const;
    QDialog* welcomeSheet() const { return m_welcome; }
    bool isYouTubeSettingsExpanded() const;
    QWidget* youTubeSettingsGroup() const { return m_youtubeGroup; }
    QScrollArea* scrollArea() const { return m_scroll; }
    pagekit::SegmentedSwitch* appearanceSwitch() const { return m_appearance; }
    QCheckBox* quickDownloadSwitch() const { return m_notch; }
    SecondaryButton* showOnboardingButton() const { return m_showOnboarding; }
    SecondaryButton* changeFolderButton() const { return m_changeFolder; }
    QString folderText() const;

private:
    void buildHeader(QVBoxLayout* stack, QWidget* columnWidget);
    void buildGeneralCard(QVBoxLayout* stack);
    void buildQuickDownloadCard(QVBoxLayout* stack);
    void buildPermissionsCard(QVBoxLayout* stack);
    void buildYouTubeGroup(QVBoxLayout* stack, QWidget* columnWidget);
    void buildUpdatesCard(QVBoxLayout* stack);
    QWidget* settingsCard(const QString& title, QVBoxLayout*& content);
    void showWelcome();
    void refreshSettings();
    void refreshFolder();
    void setYouTubeSettingsExpanded(bool expanded);

    AppModel* m_model;
    AppUpdateController* m_updates;
    ShowPage m_showPage;
    std::function<bool()> m_otherWorkIsRunning;
    QScrollArea* m_scroll;
    pagekit::SegmentedSwitch* m_appearance;
    pagekit::MiddleElidedLabel* m_folder;
    SecondaryButton* m_changeFolder;
    SecondaryButton* m_showOnboarding;
    QCheckBox* m_notch;
    QVBoxLayout* m_permissions;
    QWidget* m_youtubeGroup;
    QToolButton* m_youtubeToggle;
    class SymbolView* m_youtubeChevron;
    QWidget* m_youtubeContent;
    QVBoxLayout* m_youtubeContentLayout;
    QPointer<QDialog> m_welcome;
};
