#include "views/quickdownload/QuickDownloadViews.h"

#include "platform/SessionMonitor.h"
#include "quickdownload/ClipboardNotchController.h"
#include "ui/ClipboardPasteboard.h"
#include "views/quickdownload/QuickDownloadPanel.h"

namespace quickdownloadviews {

QuickDownloadPanel* install(ClipboardNotchController* controller)
{
    controller->setPasteboard(std::make_shared<ClipboardPasteboard>());
    auto* panel = new QuickDownloadPanel(controller);
    controller->setPanelHost(panel);
    // Without a system bus the session simply counts as active.
    controller->session()->watchSystemBus();
    return panel;
}

} // namespace quickdownloadviews
