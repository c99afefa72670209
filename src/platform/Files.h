#pragma once

#include <QString>

#include <functional>

namespace platform::files {

// Moves source to destination atomically and never replaces: fails when destination exists (also when it
// appeared a moment ago). On failure *error (when given) says why, and both files are left as they were.
bool moveNoReplace(const QString& source, const QString& destination, QString* error = nullptr);

// Makes destination a copy-on-write clone of source (FICLONE). destination must not exist; it is created
// exclusively. On failure nothing is left at destination and *error says why. Fails on file systems
// without reflinks (ext4).
bool cloneFile(const QString& source, const QString& destination, QString* error = nullptr);

// Tests replace the clone call (to cover the clone road on file systems without reflinks). Pass an empty
// function to restore the real one.
using CloneFunction = std::function<bool(const QString& source, const QString& destination, QString* error)>;
void setCloneFunctionForTesting(CloneFunction fn);

// Moves a file or folder to the user's Trash (freedesktop Trash). Returns false on failure.
bool moveToTrash(const QString& path, QString* error = nullptr);

} // namespace platform::files
