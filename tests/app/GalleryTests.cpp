// Renders the onboarding screen and the main window in both colour schemes into PNG files under the
// build tree (gallery/) for a person to look at.
#include "app/ContentView.h"
#include "app/VantleApp.h"
#include "platform/SettingsStore.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/Theme.h"

#include "TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>

#include <gtest/gtest.h>

using vantle::test::TestEnvironment;

namespace {

class FixedEngine : public MediaEngine {
public:
    VideoInfo inspect(const QUrl&, const std::shared_ptr<AnalysisControl>&, const StatusCallback&) override { return {}; }
    QString sessionConfigurationID() override { return {}; }
};

void save(QWidget* window, const QString& name)
{
    QDir().mkpath(QStringLiteral(VANTLE_GALLERY_DIR));
    vantle::test::processEventsFor(100);
    const QString path = QStringLiteral(VANTLE_GALLERY_DIR "/") + name + QStringLiteral(".png");
    ASSERT_TRUE(window->grab().save(path)) << qPrintable(path);
}

}  // namespace

TEST(GalleryTest, SavesOnboardingAndMainWindowInBothSchemes)
{
    TestEnvironment::useFreshSettings();
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    QApplication::setStyle(new QuietTextFieldStyle());
    QApplication::setFont(Theme::font(TextStyle::body));
    for (const char* scheme : {"light", "dark"}) {
        platform::SettingsStore::shared().setValue(QStringLiteral("appearance"), QString::fromLatin1(scheme));
        platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), false);
        VantleApp::Options options;
        AppModel::Dependencies deps;
        deps.engine = std::make_shared<FixedEngine>();
        options.modelDependencies = deps;
        VantleApp app(options);
        app.window()->resize(1140, 720);
        app.show();
        save(app.window(), QStringLiteral("onboarding-") + QString::fromLatin1(scheme));
        platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
        save(app.window(), QStringLiteral("main-download-") + QString::fromLatin1(scheme));
        app.contentView()->setSection(WorkspacePage::recipes());
        save(app.window(), QStringLiteral("main-recipes-") + QString::fromLatin1(scheme));
        app.contentView()->setSection(WorkspacePage::forTool(VideoTool::compress));
        save(app.window(), QStringLiteral("main-tool-") + QString::fromLatin1(scheme));
    }
    AccessibilitySettings::shared().clearForced();
    Theme::shared().setDark(false);
}
