/*
 * Drives the run button from several models: the run state comes from run(), the trim mode from
 * options(), the plan from compression() and the inputs from the tools model itself. refresh()
 * gathers these and hands them to the toolrunbutton functions, which decide title, symbol and
 * enabled state without touching a model. A press goes the other way, to start() or cancel() on
 * the tools model.
 */
#include "views/tools/ToolRunButton.h"

#include "tools/CompressionOptionsModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/ToolRunModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/CoalescedRefresh.h"
#include "ui/Theme.h"

namespace toolrunbutton {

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

// isCancelling counts just during a run; when idle the flag is ignored and the tool's own title
// returns.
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

// Cancelling is tested first because a run being cancelled may still count as running, which would
// leave the button enabled for a second cancel.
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
    m_refresh->follow(m_model->run(), &ToolRunModel::isRunningChanged, &ToolRunModel::isCancellingChanged);
    m_refresh->follow(m_model, &VideoToolsModel::inputsChanged);
    // options() may be null, and then there is no trim mode to follow.
    if (m_model->options() != nullptr)
        m_refresh->follow(m_model->options(), &ToolOptionsModel::trimModeChanged);
    // refresh() reads compression() just for the compress tool, so it may be null for the others
    // but must be set for that one.
    if (m_model->compression() != nullptr) {
        m_refresh->follow(m_model->compression(), &CompressionOptionsModel::derivedChanged,
                          &CompressionOptionsModel::infoChanged);
    }
    refresh();
}

void ToolRunButton::flush()
{
    m_refresh->flush();
}

void ToolRunButton::press()
{
    // Decided at the moment of the press: the state shown may be one turn behind.
    if (m_model->run()->isRunning())
        m_model->cancel();
    else
        m_model->start();
}

void ToolRunButton::refresh()
{
    const bool running = m_model->run()->isRunning();
    const bool cancelling = m_model->run()->isCancelling();
    // Without options the mode falls back to trimClip, which makes a difference just to the title
    // of trimSplit.
    const TrimMode mode = m_model->options() != nullptr ? m_model->options()->trimMode() : TrimMode::trimClip;
    const QString title = toolrunbutton::title(m_model->selected(), mode, running, cancelling);
    setText(title);
    setAccessibleName(title);
    setSymbol(toolrunbutton::symbol(running));
    // Only compress asks for a plan, and only it pays for working one out.
    const bool hasPlan = m_model->selected() == VideoTool::compress && m_model->compression()->plan().has_value();
    setEnabled(
        toolrunbutton::isEnabled(m_model->selected(), running, cancelling, !m_model->inputs().isEmpty(), hasPlan));
}
