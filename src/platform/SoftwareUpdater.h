#pragma once

#include <QDateTime>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace platform {

// What one update check found.
struct UpdateCheckResult {
    enum class Outcome { upToDate, updateAvailable, failed };
    Outcome outcome = Outcome::failed;
    bool userInitiated = false;
    QString currentVersion;
    QString latestVersion; // the newest version the feed lists (empty when the check failed)
    QUrl downloadURL;      // where the newest version can be had (may be empty)
    QString errorMessage;  // for failed
};

// One release listed by the update feed.
struct UpdateFeedRelease {
    QString version;
    QUrl url;
    bool operator==(const UpdateFeedRelease&) const = default;
};

// The small software-update layer of this build. Linux distributions install software through their
// package manager, so the updater installs nothing: it reads an update feed over HTTPS, compares the
// newest version listed there with this build's version and reports the outcome (checkFinished), which
// the application shows in a dialog.
//
// The feed is a JSON document {"releases": [{"version": "1.2.0", "url": "https://…"}, …]}.
//
// Use: create it (nothing happens), start() it (may fail), then read and observe the three properties
// and call checkForUpdates(). While automatic checks are on, the updater checks by itself at most once a
// day. The automatic-checks switch and the last check date are kept in the settings store under
// "automaticallyChecksForUpdates" and "lastUpdateCheckDate".
class SoftwareUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
public:
    // The information keys the updater reads: the feed address and this build's version.
    static constexpr const char* kFeedURLKey = "UpdateFeedURL";
    static constexpr const char* kVersionKey = "Version";

    // Creates the updater without starting it. `info` is the application's information dictionary.
    explicit SoftwareUpdater(const QVariantMap& info, QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    // Starts the updater. Returns false, with a description in errorMessage, when it cannot run.
    virtual bool start(QString* errorMessage);
    bool isStarted() const { return m_started; }

    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);
    std::optional<QDateTime> lastUpdateCheckDate() const;

    // A check now, on behalf of the user. Ignored unless a check can start.
    virtual void checkForUpdates();

    // Certificates to trust in addition to the system's (for a private feed server; tests use it).
    void setAdditionalCaCertificates(const QList<QSslCertificate>& certificates);

    // Parses a feed document. Returns the releases in the order given; none when it is not a feed.
    static std::optional<QList<UpdateFeedRelease>> parseFeed(const QByteArray& json);
    // -1, 0 or 1 as version a is lower than, equal to or higher than b ("1.10" > "1.9"; "1.2" == "1.2.0";
    // a pre-release suffix ranks below the plain version: "1.2.0-beta" < "1.2.0").
    static int compareVersions(const QString& a, const QString& b);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool value);
    void automaticallyChecksForUpdatesChanged(bool value);
    void lastUpdateCheckDateChanged(const std::optional<QDateTime>& value);
    void checkFinished(const platform::UpdateCheckResult& result);

protected:
    void setCanCheck(bool value);

private:
    void beginCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply, bool userInitiated);
    void considerAutomaticCheck();

    QVariantMap m_info;
    bool m_started = false;
    bool m_canCheck = false;
    QNetworkAccessManager* m_network = nullptr;
    QTimer* m_automaticTimer = nullptr;
    QList<QSslCertificate> m_extraCertificates;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::UpdateCheckResult)
