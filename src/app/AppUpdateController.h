#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SoftwareUpdater;
struct UpdateCheckResult;
} // namespace platform

// The application's one object over the software-update layer. Created once at start-up: it tests
// whether this build is set up for updating, starts the updater when it is, mirrors the updater's three
// properties on the main loop and offers "check now" and the automatic-checks switch.
class AppUpdateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates NOTIFY
                   automaticallyChecksForUpdatesChanged)
public:
    using UpdaterFactory = std::function<std::unique_ptr<platform::SoftwareUpdater>(const QVariantMap& info)>;

    static inline const QString kNotConfiguredReason =
        QStringLiteral("Update checking isn’t configured in this build.");
    static inline const QString kStartFailedReason =
        QStringLiteral("Update checking couldn’t start. Please reopen Vantle or contact support.");

    // With this build's information dictionary and the real updater.
    explicit AppUpdateController(QObject* parent = nullptr);
    // `info` none stands for a missing information dictionary.
    AppUpdateController(std::optional<QVariantMap> info, UpdaterFactory makeUpdater, QObject* parent = nullptr);
    ~AppUpdateController() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    const std::optional<QDateTime>& lastCheckDate() const { return m_lastCheckDate; }
    const std::optional<QString>& unavailableReason() const { return m_unavailableReason; }
    // "Version 1.0.0 (1)"; "—" stands in for a missing entry.
    QString versionLabel() const;

    // Asks the updater to check now; does nothing unless a check can start and updating is available.
    void checkForUpdates();
    // Sets the updater's automatic-checks switch; the published field follows the updater's report.
    void setAutomaticChecks(bool enabled);

    platform::SoftwareUpdater* updater() const { return m_updater.get(); }

    // Whether an information dictionary holds a usable feed address and signing key.
    static bool isConfigurationUsable(const std::optional<QVariantMap>& info);

Q_SIGNALS:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void lastCheckDateChanged();
    // The outcome of a check, for the dialog that tells the user.
    void checkFinished(const platform::UpdateCheckResult& result);

private:
    void observeUpdater();

    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    std::optional<QDateTime> m_lastCheckDate;
    std::optional<QString> m_unavailableReason;
    std::optional<QVariantMap> m_info;
    std::unique_ptr<platform::SoftwareUpdater> m_updater;
};
