#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Creates a private folder (mode 0700) named prefix followed by a new upper-case UUID in the user's
// temporary location, e.g. "VantleSession-0F3C…". Returns its absolute path; throws std::runtime_error
// when it cannot be created.
QString makePrivateTempFolder(const QString& prefix);

// Writes data to a new file (mode 0600) that must not exist yet. Returns false on failure.
bool writePrivateFile(const QString& path, const QByteArray& data);

// Removes a folder and everything in it; quiet when it is already gone.
void removeFolder(const QString& path);

} // namespace platform
