#include "platform/Leftovers.h"

#include "platform/MainThread.h"
#include "platform/TempFolders.h"
#include "platform/UnfinishedOutputs.h"

#include <QDir>

namespace platform {

void removeLeftoversInBackground()
{
    // The folders are read here, on the caller's thread, as the environment gives them now.
    WorkerPool::run([temporary = QDir::tempPath(), unfinished = UnfinishedOutputs::folder()] {
        UnfinishedOutputs::removeAbandoned(unfinished);
        removeAbandonedTempFolders(temporary);
    });
}

} // namespace platform
