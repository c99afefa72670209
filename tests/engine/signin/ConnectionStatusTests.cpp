/*
 * Checks how YouTubeConnectionStatus changes state as sign-in checks begin, finish, are abandoned
 * or are reset, and what it leaves in the settings for the next start. Each check carries an id
 * and the configuration text it was begun for, and a report counts only while both match the
 * awaited check and the current settings. All tests work on the shared settings store, which is
 * filled with a Chrome source and a profile before each one. A restart is imitated by moving the
 * store to a copy of its file and then building a second status object.
 */
#include "EngineTestPrinters.h"
#include "TestEnvironment.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <QFile>

using vantle::test::TestEnvironment;
using State = YouTubeConnectionStatus::State;

namespace {

// The detail after a check that succeeded in this run. A success that is only remembered from the
// settings gets kPreviously instead.
const QString kWorked =
    QStringLiteral("The selected session worked for the last YouTube request. Access can still vary by video.");
// Expected together with the state notChecked: a remembered success is shown as text and a time,
// but does not make the status connected.
const QString kPreviously = QStringLiteral("Previously connected. Check again to confirm this session still works.");

// Looked up on each call, so no test keeps a reference across the useFile() in restartSettings().
platform::SettingsStore& settings()
{
    return platform::SettingsStore::shared();
}

// A restart of the application: the settings are read back from disk into a new store file, and a new status
// object is made from them.
void restartSettings()
{
    // Writes pending values to disk first; without it the copy below could lack what the test has
    // just set.
    settings().sync();
    // Static, so the number goes on rising through all tests of the process and each restart gets
    // a file name of its own: restart-1.conf, restart-2.conf and so on.
    static int restarts = 0;
    // QFile::copy does not overwrite, so a file left under this name by an earlier run has to be
    // removed before copying.
    const QString copy = TestEnvironment::home() + QStringLiteral("/restart-%1.conf").arg(++restarts);
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(settings().filePath(), copy));
    platform::SettingsStore::useFile(copy);
}

// Gives every test the same starting configuration, "chrome\nProfile 1\n", with no check recorded
// yet.
class ConnectionStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the two values below, which belong in the fresh store.
        TestEnvironment::useFreshSettings();
        settings().setValue(platform::settingskeys::youtubeSessionSource, QStringLiteral("chrome"));
        settings().setValue(platform::settingskeys::youtubeBrowserProfile, QStringLiteral("Profile 1"));
    }

    // One complete, successful check.
    static void succeed(YouTubeConnectionStatus& status)
    {
        // One id has to serve both calls, or finish() would be taken for the report of another
        // check. The nullopt in finish() stands for "no failure text" and so for success.
        const QUuid id = QUuid::createUuid();
        status.begin(id, YouTubeConnectionStatus::configurationID());
        status.finish(id, YouTubeConnectionStatus::configurationID(), std::nullopt);
    }
};

// The raw values are the texts shown to the user, and reading them back is exact: "connected" in
// lower case gives nothing.
TEST_F(ConnectionStatusTest, StatesAndConfiguration)
{
    EXPECT_EQ(YouTubeConnectionStatus::rawValue(State::checking), QStringLiteral("Checking\u2026"));
    EXPECT_EQ(YouTubeConnectionStatus::stateFromRawValue(QStringLiteral("Needs attention")), State::needsAttention);
    EXPECT_EQ(YouTubeConnectionStatus::stateFromRawValue(QStringLiteral("Not checked")), State::notChecked);
    EXPECT_EQ(YouTubeConnectionStatus::stateFromRawValue(QStringLiteral("connected")), std::nullopt);

    // Source, profile and cookie file are joined by line breaks. No cookie file is set here, so
    // the text ends with the second break.
    EXPECT_EQ(YouTubeConnectionStatus::configurationID(), QStringLiteral("chrome\nProfile 1\n"));
    settings().setValue(platform::settingskeys::youtubeCookieFile, QStringLiteral("/c.txt"));
    settings().remove(platform::settingskeys::youtubeSessionSource);
    // A missing source leaves an empty first part rather than shifting the others, so two
    // different setups cannot run together into the same text by losing a field.
    EXPECT_EQ(YouTubeConnectionStatus::configurationID(), QStringLiteral("\nProfile 1\n/c.txt"));
}

TEST_F(ConnectionStatusTest, SuccessIsRememberedForTheSameConfiguration)
{
    YouTubeConnectionStatus status;
    EXPECT_EQ(status.state(), State::notChecked);
    EXPECT_EQ(status.detail(), std::nullopt);
    EXPECT_EQ(status.checkedAt(), std::nullopt);

    // Counts the signals of one whole check. The two expected below are notChecked to checking and
    // checking to connected.
    int stateChanges = 0;
    QObject::connect(&status, &YouTubeConnectionStatus::stateChanged, [&stateChanges] { ++stateChanges; });
    const QUuid id = QUuid::createUuid();
    const QString configuration = YouTubeConnectionStatus::configurationID();
    status.begin(id, configuration);
    EXPECT_EQ(status.state(), State::checking);
    EXPECT_EQ(status.stateText(), QStringLiteral("Checking\u2026"));
    status.finish(id, configuration, std::nullopt);
    EXPECT_EQ(status.state(), State::connected);
    EXPECT_EQ(status.detail(), kWorked);
    ASSERT_TRUE(status.checkedAt().has_value());
    EXPECT_EQ(stateChanges, 2);
    const QDateTime checkedAt = *status.checkedAt();
    // Both settings are needed for the restart below: the time is what gets shown, and the
    // configuration decides whether it still applies.
    EXPECT_EQ(settings().value(platform::settingskeys::youtubeLastConnected).toDateTime(), checkedAt);
    EXPECT_EQ(settings().value(platform::settingskeys::youtubeCheckedConfiguration).toString(), configuration);

    // Restart with unchanged settings: shown, not trusted.
    restartSettings();
    // Built only after the store has moved to the copy, so what it knows comes from the file and
    // not from the first object.
    YouTubeConnectionStatus restarted;
    EXPECT_EQ(restarted.state(), State::notChecked);
    EXPECT_EQ(restarted.detail(), kPreviously);
    // The time has to survive the trip through the file exactly; a stored form that rounds it
    // would fail here.
    EXPECT_EQ(restarted.checkedAt(), checkedAt);

    // Restart after the profile changed: nothing remembered.
    settings().setValue(platform::settingskeys::youtubeBrowserProfile, QStringLiteral("Profile 2"));
    restartSettings();
    // The stored configuration still names "Profile 1" while the current one names "Profile 2", so
    // the old success says nothing about this session.
    YouTubeConnectionStatus changed;
    EXPECT_EQ(changed.detail(), std::nullopt);
    EXPECT_EQ(changed.checkedAt(), std::nullopt);
}

TEST_F(ConnectionStatusTest, FailureForgetsTheTimeButKeepsTheConfiguration)
{
    YouTubeConnectionStatus status;
    // Starts from a success, so that there is a stored time for the failure to remove.
    succeed(status);
    const QUuid id = QUuid::createUuid();
    const QString configuration = YouTubeConnectionStatus::configurationID();
    status.begin(id, configuration);
    // Beginning a check clears the old text at once but not the time.
    EXPECT_EQ(status.detail(), std::nullopt);
    EXPECT_TRUE(status.checkedAt().has_value()); // kept while checking
    status.finish(id, configuration, QStringLiteral("YouTube still requires verification."));
    EXPECT_EQ(status.state(), State::needsAttention);
    EXPECT_EQ(status.detail(), QStringLiteral("YouTube still requires verification."));
    // Only the time is removed. The configuration is written for a failed check too, so it alone
    // is no sign of success.
    EXPECT_FALSE(settings().contains(platform::settingskeys::youtubeLastConnected));
    EXPECT_EQ(settings().value(platform::settingskeys::youtubeCheckedConfiguration).toString(), configuration);

    restartSettings();
    YouTubeConnectionStatus restarted;
    // The configuration still matches after this restart, but without a stored time there is
    // nothing to show.
    EXPECT_EQ(restarted.detail(), std::nullopt);
    EXPECT_EQ(restarted.checkedAt(), std::nullopt);
}

TEST_F(ConnectionStatusTest, StaleReportsChangeNothing)
{
    YouTubeConnectionStatus status;
    const QString configuration = YouTubeConnectionStatus::configurationID();

    // A finish nobody awaits, or for another id.
    status.finish(QUuid::createUuid(), configuration, std::nullopt);
    EXPECT_EQ(status.state(), State::notChecked);
    // Two checks overlap and the newer one takes over, so the late failure of the older must not
    // end the "checking" state.
    const QUuid older = QUuid::createUuid();
    const QUuid newer = QUuid::createUuid();
    status.begin(older, configuration);
    status.begin(newer, configuration);
    status.finish(older, configuration, QStringLiteral("old failure"));
    EXPECT_EQ(status.state(), State::checking);

    // A configuration that is no longer current.
    status.finish(newer, QStringLiteral("firefox\n\n"), std::nullopt);
    EXPECT_EQ(status.state(), State::checking);
    // This begin carries a configuration that differs from the settings and is ignored. Had it
    // been accepted, the finish for "newer" on the next line would no longer match the awaited id.
    status.begin(QUuid::createUuid(), QStringLiteral("firefox\n\n"));
    status.finish(newer, configuration, std::nullopt);
    EXPECT_EQ(status.state(), State::connected); // the stale begin did not take over

    // After reset, the awaited check is forgotten and so is the remembered success.
    const QUuid pending = QUuid::createUuid();
    // Leaves a check open when reset() comes. Its finish at the end has a matching id and
    // configuration and still must not bring the state back.
    status.begin(pending, configuration);
    status.reset();
    EXPECT_EQ(status.state(), State::notChecked);
    EXPECT_EQ(status.detail(), std::nullopt);
    EXPECT_EQ(status.checkedAt(), std::nullopt);
    EXPECT_FALSE(settings().contains(platform::settingskeys::youtubeLastConnected));
    EXPECT_FALSE(settings().contains(platform::settingskeys::youtubeCheckedConfiguration));
    status.finish(pending, configuration, std::nullopt);
    EXPECT_EQ(status.state(), State::notChecked);
}

// A user's cancel is no verdict on the sign-in: the status shows again what it showed before the attempt, and
// the remembered success stays.
TEST_F(ConnectionStatusTest, AbandonedAttemptRestoresThePreviousStatus)
{
    // Starts from connected, with a detail and a time, so that all three can be seen to return.
    YouTubeConnectionStatus status;
    succeed(status);
    // Taken as copies before the attempt, because begin() clears the detail.
    const auto detail = status.detail();
    const auto checkedAt = status.checkedAt();
    const QVariant remembered = settings().value(platform::settingskeys::youtubeLastConnected);
    const QString configuration = YouTubeConnectionStatus::configurationID();

    const QUuid cancelled = QUuid::createUuid();
    status.begin(cancelled, configuration);
    // Differs from finish(): no result is recorded, and the stored time of the earlier success is
    // left as it was.
    status.abandon(cancelled, configuration);
    EXPECT_EQ(status.state(), State::connected);
    EXPECT_EQ(status.detail(), detail);
    EXPECT_EQ(status.checkedAt(), checkedAt);
    EXPECT_EQ(settings().value(platform::settingskeys::youtubeLastConnected), remembered);

    // Overlapping attempts: abandoning the newer hands the status back to the older one, whose result counts.
    const QUuid older = QUuid::createUuid();
    const QUuid newer = QUuid::createUuid();
    // The same overlap as in StaleReportsChangeNothing, but here the newer check is abandoned
    // instead of still being awaited. The older id becomes the awaited one again, so its failure
    // now counts.
    status.begin(older, configuration);
    status.begin(newer, configuration);
    status.abandon(newer, configuration);
    EXPECT_EQ(status.state(), State::checking);
    status.finish(older, configuration, QStringLiteral("failed"));
    EXPECT_EQ(status.state(), State::needsAttention);

    // Abandoning an attempt that already finished, or one never begun, changes nothing.
    status.abandon(older, configuration);
    // An id that was never begun. Like the finished one above, it matches no awaited check, so
    // there is no earlier status to go back to.
    status.abandon(QUuid::createUuid(), configuration);
    EXPECT_EQ(status.state(), State::needsAttention);
    EXPECT_EQ(status.detail(), QStringLiteral("failed"));
}

} // namespace
