// Renders the YouTube sign-in card for each source and the permissions card into PNG files for a person
// to look at (gallery/signin-*.png under the build tree). Not a test: run it by hand.
#include "TestEnvironment.h"
#include "engine/signin/YouTubeConnectionStatus.h"
#include "model/AppModel.h"
#include "platform/SettingsStore.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/Theme.h"
#include "views/signin/PermissionsSettingsView.h"
#include "views/signin/YouTubeSessionSettings.h"

#include <QApplication>
#include <QDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sizes the widget to its content, shows it and writes one picture. A failed write gives a warning
// and the run goes on to the next picture.
void save(QWidget* widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(VANTLE_GALLERY_DIR));
    const int width = std::max(600, widget->sizeHint().width());
    int height = widget->sizeHint().height();
    // Wrapped text needs a height that depends on the width. With a size hint of 480 by 700 the
    // width becomes 600, and the height is the larger of 700 and what the layout needs at 600.
    if (widget->layout() && widget->layout()->hasHeightForWidth())
        height = std::max(height, widget->layout()->totalHeightForWidth(width));
    widget->resize(width, height);
    widget->show();
    // Gives queued refreshes and the first painting time to finish before the widget is grabbed.
    vantle::test::processEventsFor(150);
    const QString path = QStringLiteral(VANTLE_GALLERY_DIR "/signin-") + name + QStringLiteral(".png");
    if (!widget->grab().save(path))
        qWarning("could not write %s", qPrintable(path));
    else
        qInfo("%s", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first. A
    // value set by the user is kept, which allows a run on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vantle::test::TestEnvironment::setUpProcess();
    vantle::test::TestEnvironment::useFreshSettings();
    // The application takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new QuietTextFieldStyle());
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    platform::SettingsStore& settings = platform::SettingsStore::shared();

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QString();
        // Model and status are new for each colour scheme, so the check recorded at the end of the
        // light pass does not show in the dark one.
        AppModel model;
        YouTubeConnectionStatus status;
        for (const QString& source : {QStringLiteral("none"), QStringLiteral("chrome"), QStringLiteral("firefox"),
                                      QStringLiteral("file"), QStringLiteral("safari")}) {
            // Stored before the view is built, so the view starts with this source.
            settings.setValue(QStringLiteral("youtubeSessionSource"), source);
            if (source == QLatin1String("file"))
                settings.setValue(QStringLiteral("youtubeCookieFile"), QStringLiteral("/home/me/youtube-cookies.txt"));
            QWidget window;
            window.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(24, 24, 24, 24);
            auto* view = new YouTubeSessionSettings(
                &model, status, false, std::nullopt, [] {}, &window);
            // The advanced part is opened for one source, so the pictures show it both open and
            // closed.
            if (auto* toggle = view->findChild<QToolButton*>(QStringLiteral("advancedToggle")))
                toggle->setChecked(source == QLatin1String("chrome"));
            layout->addWidget(view);
            save(&window, source + scheme);
        }
        settings.setValue(QStringLiteral("youtubeSessionSource"), QStringLiteral("chrome"));
        model.analysis()->setLinkText(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
        const QUuid id = QUuid::createUuid();
        // Taken after the source was set to Chrome, and passed to both begin() and finish(), so
        // that the recorded success belongs to the choice the card shows.
        const QString configuration = YouTubeConnectionStatus::configurationID();
        status.begin(id, configuration);
        status.finish(id, configuration, std::nullopt);
        QWidget window;
        window.setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(new PermissionsSettingsView(
            &model, status, [] { return false; }, [] {}, &window));
        save(&window, QStringLiteral("permissions") + scheme);
    }
    vantle::test::TestEnvironment::tearDownProcess();
    return 0;
}
