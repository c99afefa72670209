#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The desktop's privacy settings and the application's privacy permissions.
namespace PrivacySettings {

enum class ResetResult { accepted, failed, unsupported };

// Resets the privacy permissions the system keeps for this application. This system has no
// per-application privacy database (and Vantle is not sandboxed), so nothing is run and the answer is
// always unsupported. Safe on any thread.
ResetResult resetApplicationPermissions();

// The commands that open the desktop's privacy settings, in the order tried: GNOME's privacy panel, then
// KDE's system settings. Each is the program name (looked up on PATH) followed by its arguments.
QList<QStringList> settingsCommands();

// Starts the first of those commands found on PATH, detached. False when none is installed or it could
// not be started.
bool openPrivacySettings();

} // namespace PrivacySettings

} // namespace platform
