#include "app/VantleApp.h"
#include "app/pages/MainWindowPages.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "ui/AccessibilitySettings.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationDomain(QStringLiteral("com.local.Vantle"));
    AccessibilitySettings::shared().watchDesktop();
    mainwindowpages::installDesktopWorkspace();
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());

    VantleApp vantle;
    vantle.show();
    return app.exec();
}
