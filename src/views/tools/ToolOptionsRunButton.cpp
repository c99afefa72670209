/*
 * Keeps the run button in step with the tools model and turns a press into a start or a cancel.
 * The toolrunbutton functions derive title, symbol and enabled state from plain values, and
 * refresh() feeds them from the model. The model's signals reach refresh() through m_refresh,
 * while press() asks the model directly.
 */
#include "views/tools/ToolOptionsRunButton.h"

#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/Theme.h"

namespace toolrunbutton {

// The split modes share one title, and tools without wording of their own, such as compress, fall
// back to the tool's title.
QString idleTitle(VideoTool tool, TrimMode trimMode)
{
    switch (tool) {
    case VideoTool::gif:
        return QStringLiteral("Create GIF");
    case VideoTool::merge:
        return QStringLiteral("Merge videos");
    case VideoTool::trimSplit:
        return trimMode == TrimMode::trimClip ? QStringLiteral("Trim video") : QStringLiteral("Split video");
    default:
        return videotool::title(tool);
    }
}

QString title(VideoTool tool, TrimMode trimMode, bool isRunning, bool isCancelling)
{
    if (isRunning)
        return isCancelling ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel");
    return idleTitle(tool, trimMode);
}

QString symbol(bool isRunning)
{
    return isRunning ? QStringLiteral("xmark") : QStringLiteral("sparkles");
}

// The order of the tests matters: a run being cancelled is refused before isRunning can allow it,
// and a run in progress stays cancellable even without inputs. When idle, compress with inputs but
// no plan gives false, while gif with inputs gives true.
bool isEnabled(VideoTool tool, bool isRunning, bool isCancelling, bool hasInputs, bool hasCompressionPlan)
{
    if (isCancelling)
        return false;
    if (isRunning)
        return true;
    if (!hasInputs)
        return false;
    return tool != VideoTool::compress || hasCompressionPlan;
}

} // namespace toolrunbutton

ToolRunButton::ToolRunButton(VideoToolsModel* model, QWidget* parent)
    : PrimaryButton(QString(), parent), m_model(model), m_refresh(new CoalescedRefresh([this] { refresh(); }, this))
{
    setObjectName(QStringLiteral("runButton"));
    setFullWidth(true);
    setFont(Theme::systemFont(13, QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, &ToolRunButton::press);
    m_refresh->follow(m_model, &VideoToolsModel::isRunningChanged, &VideoToolsModel::isCancellingChanged,
                      &VideoToolsModel::inputsChanged, &VideoToolsModel::trimModeChanged,
                      &VideoToolsModel::compressionDerivedChanged, &VideoToolsModel::compressionInfoChanged);
    refresh();
}

void ToolRunButton::flush()
{
    m_refresh->flush();
}

void ToolRunButton::press()
{
    // Decided at the moment of the press: the state shown may be one turn behind.
    if (m_model->isRunning())
        m_model->cancel();
    else
        m_model->start();
}

void ToolRunButton::refresh()
{
    const bool running = m_model->isRunning();
    const bool cancelling = m_model->isCancelling();
    const QString title = toolrunbutton::title(m_model->selected(), m_model->trimMode(), running, cancelling);
    setText(title);
    // The accessible name follows the title, so a screen reader announces "Cancel" during a run.
    setAccessibleName(title);
    setSymbol(toolrunbutton::symbol(running));
    // Only compress asks for a plan, and only it pays for working one out.
    const bool hasPlan = m_model->selected() == VideoTool::compress && m_model->compressionPlan().has_value();
    setEnabled(
        toolrunbutton::isEnabled(m_model->selected(), running, cancelling, !m_model->inputs().isEmpty(), hasPlan));
}
