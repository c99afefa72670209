#include "app/VantleApp.h"
#include "ui/AccessibilitySettings.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationName(QStringLiteral("Vantle"));
    QApplication::setOrganizationDomain(QStringLiteral("com.local.Vantle"));
    QApplication::setStyle(new QuietTextFieldStyle());
    QApplication::setFont(Theme::font(TextStyle::body));
    AccessibilitySettings::shared().watchDesktop();

    VantleApp vantle;
    vantle.show();
    return app.exec();
}
