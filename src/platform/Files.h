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

// Writes bytes as the whole content of path: into a hidden file beside it, flushed to the disk and checked,
// then given the final name in one step. replaceExisting false: fails with EEXIST when path exists (also
// when it appeared a moment ago); true: replaces it, keeping its permissions. On any failure path keeps its
// old bytes (or stays absent), nothing else is left behind, *errorNumber (when given) is the errno and
// *error says why in plain words (writeFailureText of path's folder).
bool writeWholeFile(const QString& path, const QByteArray& bytes, bool replaceExisting, QString* error = nullptr,
                    int* errorNumber = nullptr);

// Plain words for a write into folder that failed with errorNumber: the disk or folder is full, is
// read-only, or may not be written, naming the folder; other errors give the system's own words.
QString writeFailureText(int errorNumber, const QString& folder);

// Whether errorNumber says the disk is full (ENOSPC, EDQUOT) or read-only (EROFS).
bool isDiskFull(int errorNumber);
bool isReadOnly(int errorNumber);

// Moves a file or folder to the user's Trash (freedesktop Trash). Returns false on failure.
bool moveToTrash(const QString& path, QString* error = nullptr);

} // namespace platform::files
