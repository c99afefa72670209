// What logind's signals mean for the session. The system bus is not needed: the handlers are called as
// the bus would call them.
#include "platform/SessionMonitor.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

TEST(SessionMonitorTest, SleepLockAndInactiveResignWakeUnlockAndActiveReturn)
{
    platform::SessionMonitor monitor;
    // Both spies are attached before the first handler call, and their counts are never reset, so
    // each step below expects running totals.
    QSignalSpy resigned(&monitor, &platform::SessionMonitor::sessionResignedActive);
    QSignalSpy returned(&monitor, &platform::SessionMonitor::sessionBecameActive);
    const QString session = QStringLiteral("org.freedesktop.login1.Session");

    // Checks both totals at every step, so a signal of the wrong kind fails as surely as a missing
    // one.
    const auto expect = [&](int resignedCount, int returnedCount, const char* what) {
        EXPECT_EQ(resigned.count(), resignedCount) << what;
        EXPECT_EQ(returned.count(), returnedCount) << what;
    };
    // The handler is found by name at run time and called directly, since monitor lives in this
    // thread; its signal is therefore counted before the next line runs. A name or argument type
    // that matched nothing would leave the count at 0.
    QMetaObject::invokeMethod(&monitor, "handlePrepareForSleep", Q_ARG(bool, true));
    expect(1, 0, "going to sleep");
    QMetaObject::invokeMethod(&monitor, "handlePrepareForSleep", Q_ARG(bool, false));
    expect(1, 1, "waking");
    QMetaObject::invokeMethod(&monitor, "handleLock");
    expect(2, 1, "lock");
    QMetaObject::invokeMethod(&monitor, "handleUnlock");
    expect(2, 2, "unlock");
    // The arguments are the interface name, the changed properties with their new values, and the
    // names of invalidated properties. Active turning false raises the resigned total from 2 to 3.
    QMetaObject::invokeMethod(&monitor, "handlePropertiesChanged", Q_ARG(QString, session),
                              Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("Active"), false}})),
                              Q_ARG(QStringList, {}));
    expect(3, 2, "another session in front");
    QMetaObject::invokeMethod(&monitor, "handlePropertiesChanged", Q_ARG(QString, session),
                              Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("Active"), true}})),
                              Q_ARG(QStringList, {}));
    expect(3, 3, "this session in front again");
    // Other properties and other interfaces change nothing.
    QMetaObject::invokeMethod(&monitor, "handlePropertiesChanged", Q_ARG(QString, session),
                              Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("IdleHint"), true}})),
                              Q_ARG(QStringList, {}));
    // The same Active change as above, but under another interface name: if the name were ignored,
    // the totals would be 4 and 3.
    QMetaObject::invokeMethod(&monitor, "handlePropertiesChanged", Q_ARG(QString, QStringLiteral("org.example.Other")),
                              Q_ARG(QVariantMap, (QVariantMap{{QStringLiteral("Active"), false}})),
                              Q_ARG(QStringList, {}));
    expect(3, 3, "unrelated changes");
}

} // namespace
