/*
 * Tests the path from a build's configuration to what the user sees of update checking: the
 * controller judges the configuration, starts an updater if it is usable, mirrors the updater's
 * values and feeds the settings view. The controller tests that need a chosen configuration get
 * their controller from make(), which slips in an updater that only counts calls. Mirrored values
 * travel through the event loop, so a test must call processEvents() between a report and the
 * expectation about it. The remaining tests check date formatting, version comparison, feed
 * parsing and dialog texts directly.
 */
#include "app/AppUpdateController.h"
#include "app/AppUpdateSettingsView.h"
#include "app/ApplicationInfo.h"
#include "app/UpdateResultDialog.h"
#include "platform/SoftwareUpdater.h"
#include "ui/SecondaryButton.h"

#include "TestEnvironment.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using vantle::test::TestEnvironment;

namespace {

// Records what the controller asks of the updater; starting can be made to fail.
class RecordingUpdater : public platform::SoftwareUpdater {
public:
    explicit RecordingUpdater(const QVariantMap& info, bool failStart) : SoftwareUpdater(info), m_failStart(failStart)
    {
    }
    // The count goes up before the outcome is decided, so a failed start counts as well. On
    // failure the can-check value is left alone and *error is written, so the caller must pass a
    // valid pointer.
    bool start(QString* error) override
    {
        ++starts;
        if (m_failStart) {
            *error = QStringLiteral("no network stack");
            return false;
        }
        setCanCheck(true);
        return true;
    }
    // No check is carried out, so a count of 0 shows that the controller held the request back.
    void checkForUpdates() override { ++checks; }
    // Lets a test send a report by hand, even when start() failed or was not called.
    void reportCanCheck(bool value) { setCanCheck(value); }

    int starts = 0;
    int checks = 0;

private:
    bool m_failStart;
};

// 32 bytes are ten groups of three plus two bytes, hence 11 blocks of 4 characters and the single
// '='.
const QString kKey32 = QString::fromLatin1(QByteArray(32, '\x07').toBase64()); // 44 characters, one '='

// The baseline that the controller accepts. Tests change one entry of a copy, so a different
// result can be put down to that entry.
QVariantMap usableInfo()
{
    QVariantMap info;
    info.insert(QString::fromLatin1(appinfo::kVersionKey), QStringLiteral("1.0.0"));
    info.insert(QString::fromLatin1(appinfo::kBuildNumberKey), QStringLiteral("7"));
    info.insert(QString::fromLatin1(appinfo::kFeedURLKey),
                QStringLiteral("https://updates.example.com/vantle/feed.json"));
    info.insert(QString::fromLatin1(appinfo::kPublicKeyKey), kKey32);
    return info;
}

// The updater pointer does not own anything: the factory hands the object to the controller, so
// use it only while the controller lives. It stays null if the factory was not called.
struct Made {
    std::unique_ptr<AppUpdateController> controller;
    RecordingUpdater* updater;
};

Made make(std::optional<QVariantMap> info, bool failStart = false)
{
    RecordingUpdater* raw = nullptr;
    // The factory captures raw and failStart by reference, so it has to run inside the
    // constructor. A later call would write to locals that are gone, and make() would already have
    // returned a null pointer.
    auto controller = std::make_unique<AppUpdateController>(std::move(info), [&](const QVariantMap& dictionary) {
        auto updater = std::make_unique<RecordingUpdater>(dictionary, failStart);
        raw = updater.get();
        return updater;
    });
    return {std::move(controller), raw};
}

class AppUpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override { TestEnvironment::useFreshSettings(); }
};

} // namespace

TEST_F(AppUpdateControllerTest, UnusableConfigurationsAreNotConfigured)
{
    struct Case {
        const char* name;
        std::function<void(QVariantMap&)> change;
    };
    // 31 bytes also encode to 44 characters, ending in two '=', and 33 bytes to 44 with none. All
    // three keys have the same text length, so only the decoded length can tell them apart.
    const QString key31 = QString::fromLatin1(QByteArray(31, '\x07').toBase64());
    const QString key33 = QString::fromLatin1(QByteArray(33, '\x07').toBase64());
    QString unpadded = kKey32;
    // A lenient decoder would still get 32 bytes out of the remaining 43 characters, so this case
    // pins down that the padding is required.
    unpadded.remove(QLatin1Char('='));
    const QString feedKey = QString::fromLatin1(appinfo::kFeedURLKey);
    const QString keyKey = QString::fromLatin1(appinfo::kPublicKeyKey);
    // Each case spoils exactly one entry, by value, by type or by removing it. The case that is
    // not base64 swaps the first 14 characters for 14 others, so the length stays 44 and only the
    // alphabet is wrong.
    const Case cases[] = {
        {"plain http", [&](QVariantMap& i) { i[feedKey] = QStringLiteral("http://updates.example.com/feed.json"); }},
        {"upper-case HTTPS",
         [&](QVariantMap& i) { i[feedKey] = QStringLiteral("HTTPS://updates.example.com/feed.json"); }},
        {"https without a host", [&](QVariantMap& i) { i[feedKey] = QStringLiteral("https:///feed.json"); }},
        {"not a URL", [&](QVariantMap& i) { i[feedKey] = QStringLiteral("https://exa mple.com:port/feed"); }},
        {"feed missing", [&](QVariantMap& i) { i.remove(feedKey); }},
        {"feed is a number", [&](QVariantMap& i) { i[feedKey] = 443; }},
        {"key of 31 bytes", [&](QVariantMap& i) { i[keyKey] = key31; }},
        {"key of 33 bytes", [&](QVariantMap& i) { i[keyKey] = key33; }},
        {"unpadded key", [&](QVariantMap& i) { i[keyKey] = unpadded; }},
        {"key not base64", [&](QVariantMap& i) { i[keyKey] = QStringLiteral("!!not-base64!!") + kKey32.mid(14); }},
        {"key with a line break",
         [&](QVariantMap& i) { i[keyKey] = kKey32.left(20) + QLatin1Char('\n') + kKey32.mid(20); }},
        {"key is a number", [&](QVariantMap& i) { i[keyKey] = 32; }},
        {"key missing", [&](QVariantMap& i) { i.remove(keyKey); }},
    };
    {
        // The control: the untouched configuration must start, otherwise the cases below could
        // fail for a reason they share and still look right.
        auto usable = make(usableInfo());
        EXPECT_FALSE(usable.controller->unavailableReason().has_value());
        EXPECT_EQ(usable.updater->starts, 1);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap info = usableInfo();
        c.change(info);
        auto made = make(info);
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(made.controller->unavailableReason().has_value());
        EXPECT_EQ(*made.controller->unavailableReason(),
                  QStringLiteral("Update checking isn’t configured in this build."));
        EXPECT_EQ(made.updater->starts, 0); // never started
        // Never observed either: whatever the updater reports later changes nothing.
        made.updater->reportCanCheck(true);
        // Gives a mirrored report the time to land. Without this turn the next expectation would
        // hold even if the controller did observe the updater.
        QCoreApplication::processEvents();
        EXPECT_FALSE(made.controller->canCheckForUpdates());

        AppUpdateSettingsView view(made.controller.get());
        EXPECT_FALSE(view.checkButton()->isEnabled());
        EXPECT_FALSE(view.automaticSwitch()->isEnabled());
        EXPECT_FALSE(view.automaticSwitch()->isChecked());
        EXPECT_EQ(view.noteLabel()->text(), *made.controller->unavailableReason());
        // Calling the controller directly goes past the disabled button, so the controller itself
        // must drop the request.
        made.controller->checkForUpdates();
        made.controller->setAutomaticChecks(true);
        EXPECT_EQ(made.updater->checks, 0);
    }
    // No dictionary at all gives the same reason as a spoiled one. The updater pointer is not
    // touched here, as it may be null.
    auto none = make(std::nullopt);
    EXPECT_EQ(none.controller->unavailableReason(), AppUpdateController::kNotConfiguredReason);
}

TEST_F(AppUpdateControllerTest, DefaultBuildHasUpdateCheckingOff)
{
    AppUpdateController controller;
    EXPECT_EQ(controller.unavailableReason(), AppUpdateController::kNotConfiguredReason);
    // Only the start of the label is compared, since the rest depends on the build.
    EXPECT_TRUE(controller.versionLabel().startsWith(QStringLiteral("Version ")));
}

TEST_F(AppUpdateControllerTest, InitialValuesArriveThroughTheEventLoop)
{
    // start() has already reported true by the time make() returns, yet the controller must not
    // show it before the event loop turns.
    auto made = make(usableInfo());
    // Straight after the constructor the mirrored fields keep their initial values...
    EXPECT_FALSE(made.controller->canCheckForUpdates());
    EXPECT_FALSE(made.controller->automaticallyChecksForUpdates());
    EXPECT_FALSE(made.controller->lastCheckDate().has_value());
    // The view is built before the values arrive, so the enabled button further down also proves
    // that it follows later changes.
    AppUpdateSettingsView view(made.controller.get());
    EXPECT_FALSE(view.checkButton()->isEnabled());
    // ...and the updater's values land on the next turn of the main loop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(made.controller->canCheckForUpdates());
    EXPECT_TRUE(view.checkButton()->isEnabled());
    EXPECT_TRUE(view.automaticSwitch()->isEnabled());
    EXPECT_EQ(view.noteLabel()->text(), QStringLiteral("You choose when to download and install an update."));
    EXPECT_TRUE(view.lastCheckedLabel()->isHidden());

    made.controller->checkForUpdates();
    EXPECT_EQ(made.updater->checks, 1);

    // The switch asks the updater; the published field follows only the updater's report.
    made.controller->setAutomaticChecks(true);
    // Still false: the setter must not write the mirrored field ahead of the updater's report.
    EXPECT_FALSE(made.controller->automaticallyChecksForUpdates());
    QCoreApplication::processEvents();
    EXPECT_TRUE(made.controller->automaticallyChecksForUpdates());
}

TEST(AppUpdateSettingsViewDates, LastCheckedUsesTheLocalesAbbreviatedDate)
{
    const QDate date(2026, 12, 16);
    const struct {
        QLocale locale;
        const char* expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Dec 16, 2026"},
        {QLocale(QLocale::German, QLocale::Germany), "16. Dez. 2026"},
        {QLocale(QLocale::French, QLocale::France), "16 d\u00E9c. 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // The expected texts are read as UTF-8, because the é in the French one takes two bytes
        // and would be garbled as Latin-1.
        EXPECT_EQ(AppUpdateSettingsView::abbreviatedDate(c.locale, date), QString::fromUtf8(c.expected));
    }
}

TEST_F(AppUpdateControllerTest, StartFailureGivesTheSecondReasonAndKeepsTheButtonOff)
{
    auto made = make(usableInfo(), true);
    EXPECT_EQ(made.updater->starts, 1);
    EXPECT_EQ(made.controller->unavailableReason(),
              QStringLiteral("Update checking couldn’t start. Please reopen Vantle or contact support."));
    AppUpdateSettingsView view(made.controller.get());
    // Lets the values from construction land first, so that the true seen below can only come from
    // the report made by hand.
    QCoreApplication::processEvents();
    // The observers stay: a later report is mirrored, yet the button and the check stay off.
    made.updater->reportCanCheck(true);
    QCoreApplication::processEvents();
    // The mirrored value is true while the button stays disabled, so the view must look at the
    // unavailable reason too and not at this value alone.
    EXPECT_TRUE(made.controller->canCheckForUpdates());
    EXPECT_FALSE(view.checkButton()->isEnabled());
    EXPECT_FALSE(view.automaticSwitch()->isEnabled());
    made.controller->checkForUpdates();
    EXPECT_EQ(made.updater->checks, 0);
}

TEST_F(AppUpdateControllerTest, VersionLabelStandsInForMissingEntries)
{
    auto full = make(usableInfo());
    EXPECT_EQ(full.controller->versionLabel(), QStringLiteral("Version 1.0.0 (7)"));
    QVariantMap noBuild = usableInfo();
    noBuild.remove(QString::fromLatin1(appinfo::kBuildNumberKey));
    EXPECT_EQ(make(noBuild).controller->versionLabel(), QStringLiteral("Version 1.0.0 (—)"));
    // A number is not turned into text: version 1 gives a dash, not "Version 1 (7)".
    QVariantMap numeric = usableInfo();
    numeric.insert(QString::fromLatin1(appinfo::kVersionKey), 1);
    EXPECT_EQ(make(numeric).controller->versionLabel(), QStringLiteral("Version — (7)"));
    EXPECT_EQ(make(std::nullopt).controller->versionLabel(), QStringLiteral("Version — (—)"));
}

TEST(SoftwareUpdaterTest, ComparesVersionsNumerically)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so 1.10 beats 1.9, which a text comparison would reverse. Missing
    // parts count as 0, a leading v and a +build suffix do not matter, and a pre-release sorts
    // below its release. The 20-digit version does not fit into 64 bits and must still come out
    // larger than 1.
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.2", "1.2.0", 0},
        {"1.2.0-beta", "1.2.0", -1},
        {"v2.0", "1.99.99", 1},
        {"1.0.0", "1.0.1", -1},
        {"1.0.0+build5", "1.0.0", 0},
        {"", "0", 0},
        {"99999999999999999999", "1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SoftwareUpdater::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)),
                  c.expected)
            << c.a << " vs " << c.b;
}

TEST(SoftwareUpdaterTest, ReadsTheFeedAndKeepsOnlyWebAddresses)
{
    // Four entries go in and two come out: a numeric version and a missing version drop the entry,
    // while a file address only empties the url and keeps the release.
    const auto releases = platform::SoftwareUpdater::parseFeed(
        R"({"releases":[{"version":"1.1.0","url":"https://example.com/v1.1"},{"version":"1.2.0","url":"file:///etc/passwd"},)"
        R"({"version":3},{"url":"https://example.com/none"}]})");
    ASSERT_TRUE(releases.has_value());
    // Must stop the test on a wrong size, since at(1) is read below.
    ASSERT_EQ(releases->size(), 2);
    EXPECT_EQ(releases->at(0).version, QStringLiteral("1.1.0"));
    EXPECT_EQ(releases->at(0).url, QUrl(QStringLiteral("https://example.com/v1.1")));
    EXPECT_TRUE(releases->at(1).url.isEmpty());
    EXPECT_FALSE(platform::SoftwareUpdater::parseFeed("[]").has_value());
    EXPECT_FALSE(platform::SoftwareUpdater::parseFeed("not json").has_value());
}

TEST(UpdateResultDialogTest, TellsWhatTheCheckFound)
{
    platform::UpdateCheckResult result;
    result.currentVersion = QStringLiteral("1.0.0");
    result.latestVersion = QStringLiteral("1.2.0");
    result.downloadURL = QUrl(QStringLiteral("https://example.com/vantle"));
    result.outcome = platform::UpdateCheckResult::Outcome::updateAvailable;
    auto [title, message] = UpdateResultDialog::texts(result);
    EXPECT_EQ(title, QStringLiteral("A new version of Vantle is available"));
    EXPECT_TRUE(message.contains(QStringLiteral("1.2.0")));
    EXPECT_TRUE(message.contains(QStringLiteral("https://example.com/vantle")));

    // A check the updater made by itself stays quiet unless it found something.
    result.outcome = platform::UpdateCheckResult::Outcome::upToDate;
    // The same outcome is tried with both values of userInitiated: an empty title means there is
    // nothing to tell, and only the user's own check gets an answer.
    result.userInitiated = false;
    EXPECT_TRUE(UpdateResultDialog::texts(result).first.isEmpty());
    result.userInitiated = true;
    EXPECT_EQ(UpdateResultDialog::texts(result).first, QStringLiteral("You’re up to date"));
}
