#include "app/AppResources.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"
#include "pages/MainWindowPages.h"
#include "platform/GraphicsSetup.h"
#include "ui/AccessibilitySettings.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // The X11 platform plugin where an X display is there, and no GL integration on an X server whose
    // OpenGL is drawn in software (the video preview's first frame would stop the player there).
    platform::graphics::prepareApplicationEnvironment();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationDomain(QStringLiteral("com.local.Vantle"));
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
    vantle.show();
    return app.exec();
}
