#pragma once

#include <QString>

namespace platform {

// Whether the application can write to a folder: creates ".vantle-access-" followed by a new UUID
// directly in it (exclusively, never following a link, so an existing file is never touched), then
// removes it. True only when both succeed; a file that could be created but not removed is reported as
// not writable; *errorNumber (when given) then holds the errno of the step that failed (ENOENT for an empty
// folder name). Blocking: call it on a worker thread.
bool probeFolderWritable(const QString& folder, int* errorNumber = nullptr);

} // namespace platform
