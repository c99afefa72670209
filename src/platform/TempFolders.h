#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

// Creates a private folder (mode 0700) named prefix followed by a new upper-case UUID in the user's
// temporary location, e.g. "VantleSession-0F3C…". Returns its absolute path; throws std::runtime_error
// when it cannot be created.
//
// The folder holds a hidden lock file that this process keeps locked (flock) until removeFolder removes
// the folder; the kernel drops the lock when the process ends however it ends, so a folder whose lock can
// be taken belongs to no running copy (removeAbandonedTempFolders).
QString makePrivateTempFolder(const QString& prefix);

// Writes data to a new file (mode 0600) that must not exist yet. Returns false on failure.
bool writePrivateFile(const QString& path, const QByteArray& data);

// Removes a folder and everything in it; quiet when it is already gone. A folder of makePrivateTempFolder is
// given up by this process only once it is gone.
void removeFolder(const QString& path);

// The name of the lock file inside every folder of makePrivateTempFolder.
QString tempFolderLockName();

// Removes the private temporary folders in temporaryFolder that a copy of Vantle left behind when it ended
// without removing them: only folders of this user named "VantleTools-", "VantleFFmpegReports-",
// "VantleSession-", "VantleTranscript-" or "VantlePreviews-" and an upper-case UUID, whose lock no process
// holds. A folder without a lock file (made before folders had one) goes only when neither it nor anything
// directly in it changed for an hour. Nothing else is touched. Blocks on the file system: call it on a
// worker thread. Returns the folders removed.
QStringList removeAbandonedTempFolders(const QString& temporaryFolder);

} // namespace platform
