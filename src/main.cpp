#include "app/AppResources.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"
#include "pages/MainWindowPages.h"
#include "platform/ChildGuard.h"
#include "platform/GraphicsSetup.h"
#include "platform/QuitSignals.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "ui/AccessibilitySettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The names place the settings (QStandardPaths), so they come before anything looks for them.
    QApplication::setApplicationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationDomain(QStringLiteral("com.local.Vantle"));

    // One running copy per settings folder: a second start brings the running copy's window forward and
    // ends here, before it opens a window or reads a setting.
    platform::SingleInstance instance(QFileInfo(platform::SettingsStore::defaultFilePath()).absolutePath());
    switch (instance.claim()) {
    case platform::SingleInstance::Claim::running:
        break;
    case platform::SingleInstance::Claim::handedOver:
        return 0;
    case platform::SingleInstance::Claim::noAnswer:
        std::fprintf(stderr, "Vantle already runs with these settings but does not answer.\n");
        return 1;
    }
    // The guard that stops our child processes should we end abruptly: made while the process is small.
    platform::childguard::start();

    // The X11 platform plugin where an X display is there, and no GL integration on an X server whose
    // OpenGL is drawn in software (the video preview's first frame would stop the player there).
    platform::graphics::prepareApplicationEnvironment();
    QApplication app(argc, argv);
    // SIGTERM, SIGINT and SIGHUP quit as the Quit command does.
    platform::QuitSignals quitSignals;
    instance.listen();
    // First on the quit path (connected before the models hook in): once the settings are written, a new
    // start no longer waits for this copy, nor for the children it is still stopping.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &instance, [&instance] {
        platform::SettingsStore::shared().sync();
        instance.release();
    });
    // The installed desktop entry's name (cmake/Packaging.cmake): window managers and Wayland compositors
    // match the window to its launcher entry and icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(VANTLE_APP_ID));
    const std::optional<QPixmap>& logo = appresources::logo();
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(VANTLE_APP_ID), logo ? QIcon(*logo) : QIcon()));
    AccessibilitySettings::shared().watchDesktop();
    mainwindowpages::installDesktopServices();
    mainwindowpages::installAsDefault();
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());
    // The player's backend (GStreamer and Qt's media plugin) gets ready on a worker while the window comes
    // up, so the first file opened in the editor does not stop the window.
    playerbackend::prepare();

    VantleApp vantle;
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &vantle, &VantleApp::raiseWindow);
    vantle.show();
    return app.exec();
}
