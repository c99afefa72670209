#pragma once

#include <QString>

#include <cstddef>

// Small pieces of the file work of platform, on the system's file descriptors.
namespace platform::posix {

// Writes all size bytes (again after an interruption or a short write); false with errno set on failure.
bool writeAll(int fd, const char* data, std::size_t size);

// Creates every missing folder of an absolute path with mode 0700; existing folders are left as they are.
// False with *error (when given) set to the errno when a folder cannot be made or the path is no folder.
bool makePrivateFolders(const QString& folder, int* error = nullptr);

// A base folder of the XDG specification: $variable when it is an absolute path, else the home folder joined
// with underHome (".local/share"). Never relative, so nothing lands under the working folder; empty without
// an absolute HOME.
QString xdgFolder(const char* variable, const QString& underHome);

// Creates a new file (mode 0600) at path that the returned descriptor holds locked (flock, exclusive): it is
// made and locked under stagingPath, then renamed to path, so that such a file, once it can be seen by its name,
// is always held or abandoned, never about to be locked. Returns -1 with errno set on failure, leaving nothing.
int createHeldFile(const QString& stagingPath, const QString& path);

} // namespace platform::posix
