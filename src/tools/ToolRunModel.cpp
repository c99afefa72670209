/*
 * Holds the values a run reports and signals each change on its own. The setters do not touch one
 * another, so the caller clears or combines values itself, for example ending the cancelling state
 * along with the run.
 */
#include "tools/ToolRunModel.h"

#include "platform/SetIfChanged.h"

ToolRunModel::ToolRunModel(QObject* parent) : QObject(parent) {}

void ToolRunModel::setRunning(bool value)
{
    if (platform::setIfChanged(m_isRunning, value))
        Q_EMIT isRunningChanged();
}

void ToolRunModel::setCancelling(bool value)
{
    if (platform::setIfChanged(m_isCancelling, value))
        Q_EMIT isCancellingChanged();
}

void ToolRunModel::setProgress(std::optional<double> value)
{
    // An absent value differs from 0, so going from unknown to 0 is announced.
    if (platform::setIfChanged(m_progress, value))
        Q_EMIT progressChanged();
}

void ToolRunModel::setOutputBytes(std::optional<qint64> value)
{
    if (platform::setIfChanged(m_outputBytes, value))
        Q_EMIT outputBytesChanged();
}

void ToolRunModel::setPhase(const QString& value)
{
    if (platform::setIfChanged(m_phase, value))
        Q_EMIT phaseChanged();
}

void ToolRunModel::setError(const QString& value)
{
    if (platform::setIfChanged(m_error, value))
        Q_EMIT errorChanged();
}

void ToolRunModel::setResults(const QStringList& value)
{
    if (platform::setIfChanged(m_results, value))
        Q_EMIT resultsChanged();
}

void ToolRunModel::setMissedTarget(const std::optional<MissedTarget>& value)
{
    if (platform::setIfChanged(m_missedTarget, value))
        Q_EMIT missedTargetChanged();
}

void ToolRunModel::report()
{
    // The signal carries no data and is not compared with anything, so the values it draws
    // attention to should be set before this call.
    Q_EMIT reported();
}
