/*
 * Looks up each desktop settings program in turn and starts the first one found, while a
 * permission reset only reports unsupported.
 */
#include "platform/PrivacySettings.h"

#include "platform/DetachedProcess.h"

#include <QStandardPaths>

namespace platform::PrivacySettings {

ResetResult resetApplicationPermissions()
{
    return ResetResult::unsupported;
}

QList<QStringList> settingsCommands()
{
    return {{QStringLiteral("gnome-control-center"), QStringLiteral("privacy")}, {QStringLiteral("systemsettings")}};
}

bool openPrivacySettings()
{
    for (const QStringList& command : settingsCommands()) {
        const QString program = QStandardPaths::findExecutable(command.first());
        if (program.isEmpty())
            continue;
        try {
            startDetached(program, command.mid(1));
            return true;
        } catch (const ProcessStartError&) {
            // A program that is found but fails to start ends the search; later commands are not
            // tried.
            return false;
        }
    }
    return false;
}

} // namespace platform::PrivacySettings
