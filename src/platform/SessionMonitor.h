#pragma once

#include <QObject>
#include <QString>

namespace platform {

// Follows the user's login session and the machine's sleep: logind's PrepareForSleep on the system
// D-Bus, and the session's Lock, Unlock and Active. Without a system bus (or without logind) nothing is
// ever reported and the session counts as active.
//
// Lives on the main thread. Tests make one without calling watchSystemBus() and emit its signals.
class SessionMonitor : public QObject {
    Q_OBJECT
public:
    explicit SessionMonitor(QObject* parent = nullptr);

    // Connects to logind on the system bus (asynchronously; returns at once). False when there is no
    // system bus.
    bool watchSystemBus();

Q_SIGNALS:
    // The machine is about to sleep, or the session was locked or became inactive (another user, another
    // seat session in front).
    void sessionResignedActive();
    // The machine woke, or the session was unlocked or became active again.
    void sessionBecameActive();

private Q_SLOTS:
    void handlePrepareForSleep(bool sleeping);
    void handleLock();
    void handleUnlock();
    void handlePropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void watchSession(const QString& sessionPath);
};

} // namespace platform
