#pragma once

#include "tools/TrimOptions.h"
#include "tools/VideoTool.h"
#include "ui/PrimaryButton.h"

#include <QString>

class CoalescedRefresh;
class VideoToolsModel;

namespace toolrunbutton {

// The idle title of a tool's run button ("Trim video" for trimClip, "Split video" for the split modes).
QString idleTitle(VideoTool tool, TrimMode trimMode);
// The title and symbol shown, by the run state.
QString title(VideoTool tool, TrimMode trimMode, bool isRunning, bool isCancelling);
QString symbol(bool isRunning);
// Whether the button can be pressed: never while a cancel is under way; during a run always (to cancel
// it); idle only with an input and, for compress, a plan.
bool isEnabled(VideoTool tool, bool isRunning, bool isCancelling, bool hasInputs, bool hasCompressionPlan);

} // namespace toolrunbutton

// The options column's run button: starts the tool, or cancels the run in progress.
class ToolRunButton : public PrimaryButton {
    Q_OBJECT
public:
    explicit ToolRunButton(VideoToolsModel* model, QWidget* parent = nullptr);
    // Runs a pending refresh (for code that reads the button right after changing the model).
    void flush();

private:
    void refresh();
    void press();

    VideoToolsModel* m_model;
    CoalescedRefresh* m_refresh;
};
