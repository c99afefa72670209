#include "app/VantleApp.h"
#include "app/pages/MainWindowPages.h"
#include "ui/AccessibilitySettings.h"

#include <QApplication>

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
    AccessibilitySettings::shared().watchDesktop();
    mainwindowpages::installDesktopWorkspace();

    VantleApp vantle;
    vantle.show();
    return app.exec();
}
