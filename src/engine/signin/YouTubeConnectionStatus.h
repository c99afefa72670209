#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

// The one shared record of the last YouTube session check: state, detail text and time. Lives on the main
// thread and is read and changed only there; the engine reports into it with posts to the main thread
// (see YTDLPService::withTrackedSession). A success is remembered across restarts in the settings
// ("youtubeLastConnected", "youtubeCheckedConfiguration"), and only for the same sign-in configuration.
class YouTubeConnectionStatus : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(QString detail READ detailText NOTIFY detailChanged)
    Q_PROPERTY(QDateTime checkedAt READ checkedAtDate NOTIFY checkedAtChanged)

public:
    enum class State { notChecked, checking, connected, needsAttention };
    Q_ENUM(State)

    // "Not checked", "Checking…", "Connected", "Needs attention".
    static QString rawValue(State state);
    static std::optional<State> stateFromRawValue(const QString& text);

    // The shared instance, created on first use; call only on the main thread. Tests may replace it with
    // setSharedForTesting (pass nullptr to go back to the built-in one).
    static YouTubeConnectionStatus& shared();
    static void setSharedForTesting(YouTubeConnectionStatus* status);

    // Reads the remembered success of the current configuration. The application uses shared(); tests
    // construct their own to simulate a restart.
    explicit YouTubeConnectionStatus(QObject* parent = nullptr);

    // The sign-in configuration: "youtubeSessionSource", "youtubeBrowserProfile" and "youtubeCookieFile"
    // (missing = empty) joined with line feeds. Thread-safe.
    static QString configurationID();

    State state() const { return m_state; }
    QString stateText() const { return rawValue(m_state); }
    const std::optional<QString>& detail() const { return m_detail; }
    QString detailText() const { return m_detail.value_or(QString()); }
    const std::optional<QDateTime>& checkedAt() const { return m_checkedAt; }
    QDateTime checkedAtDate() const { return m_checkedAt.value_or(QDateTime()); }

    // Forgets everything, including the remembered success.
    void reset();
    // A session attempt with this id has started (ignored when the configuration changed meanwhile).
    void begin(const QUuid& id, const QString& configuration);
    // The awaited attempt has ended, with an error text or none.
    void finish(const QUuid& id, const QString& configuration, const std::optional<QString>& error);
    // The awaited attempt was cancelled by the user: the status goes back to what it showed before that
    // attempt began (a cancel is no verdict on the sign-in). The remembered success is untouched.
    void abandon(const QUuid& id, const QString& configuration);

Q_SIGNALS:
    void stateChanged();
    void detailChanged();
    void checkedAtChanged();

private:
    struct Snapshot {
        State state;
        std::optional<QString> detail;
        std::optional<QDateTime> checkedAt;
        std::optional<QUuid> requestID;
    };
    void apply(State state, const std::optional<QString>& detail, const std::optional<QDateTime>& checkedAt);

    State m_state = State::notChecked;
    std::optional<QString> m_detail;
    std::optional<QDateTime> m_checkedAt;
    std::optional<QUuid> m_requestID;
    // What the status showed before each awaited attempt began, by attempt id (for abandon).
    QList<QPair<QUuid, Snapshot>> m_before;
};
