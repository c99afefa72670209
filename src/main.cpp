#include "app/AppResources.h"
#include "app/VantleApp.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "pages/MainWindowPages.h"
#include "ui/AccessibilitySettings.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    // The clipboard watcher sees other applications' copies only through X11: under a Wayland session
    // the X11 plugin (XWayland) is chosen when an X display is there and the user has not chosen a plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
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

    VantleApp vantle;
    vantle.show();
    return app.exec();
}
