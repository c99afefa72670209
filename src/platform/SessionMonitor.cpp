/*
 * Turns logind's D-Bus signals into two plain ones, resigned and active. watchSystemBus()
 * subscribes to sleep at once and asks logind for this process's session path; when the reply
 * arrives, watchSession() subscribes to that path's lock, unlock and property changes. No state is
 * kept between events, so a lock followed by Active turning false emits sessionResignedActive
 * twice, and receivers must accept repeats.
 */
#include "platform/SessionMonitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <unistd.h>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

SessionMonitor::SessionMonitor(QObject* parent) : QObject(parent) {}

bool SessionMonitor::watchSystemBus()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    bus.connect(kService, kManagerPath, kManagerInterface, QStringLiteral("PrepareForSleep"), this,
                SLOT(handlePrepareForSleep(bool)));

    // The session of this process; asked for without waiting.
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, kManagerInterface, QStringLiteral("GetSessionByPID"));
    call << static_cast<uint>(::getpid());
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *finished;
        // Without logind, or when this process belongs to no session, only the sleep subscription
        // remains.
        if (reply.isError())
            return;
        watchSession(reply.value().path());
    });
    return true;
}

void SessionMonitor::watchSession(const QString& sessionPath)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.connect(kService, sessionPath, kSessionInterface, QStringLiteral("Lock"), this, SLOT(handleLock()));
    bus.connect(kService, sessionPath, kSessionInterface, QStringLiteral("Unlock"), this, SLOT(handleUnlock()));
    // SLOT() is resolved at run time, so the slot's parameters must keep matching the signal's:
    // interface name, changed values, names of invalidated properties.
    bus.connect(kService, sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), this,
                SLOT(handlePropertiesChanged(QString, QVariantMap, QStringList)));
}

void SessionMonitor::handlePrepareForSleep(bool sleeping)
{
    if (sleeping)
        Q_EMIT sessionResignedActive();
    else
        Q_EMIT sessionBecameActive();
}

void SessionMonitor::handleLock()
{
    Q_EMIT sessionResignedActive();
}

void SessionMonitor::handleUnlock()
{
    Q_EMIT sessionBecameActive();
}

void SessionMonitor::handlePropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface != kSessionInterface)
        return;
    // The map holds just the properties that changed. Without this check a change of, say,
    // IdleHint would read Active as false and report a session that is still in front as resigned.
    const auto active = changed.constFind(QStringLiteral("Active"));
    if (active == changed.constEnd())
        return;
    if (active->toBool())
        Q_EMIT sessionBecameActive();
    else
        Q_EMIT sessionResignedActive();
}

} // namespace platform
