#pragma once

namespace platform {

// What a copy of Vantle that ended without cleaning up (killed, or the system went down) left behind is
// removed: its private temporary folders (removeAbandonedTempFolders) and the unfinished outputs its runs
// had noted (UnfinishedOutputs::removeAbandoned). What living copies use, and everything else, is left
// alone. Returns at once; the work runs on the worker pool. The application calls it when it starts.
void removeLeftoversInBackground();

} // namespace platform
