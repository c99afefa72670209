#pragma once

class ClipboardNotchController;
class QuickDownloadPanel;

namespace quickdownloadviews {

// Gives the controller its desktop side: the system clipboard, the floating panel with the card, and the
// login session and sleep over the system bus. Returns the panel (owned by the caller; it unregisters
// itself from the controller when it goes).
QuickDownloadPanel* install(ClipboardNotchController* controller);

} // namespace quickdownloadviews
