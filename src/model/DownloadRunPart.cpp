#include "model/DownloadRunPart.h"

#include <QPointer>

#include <utility>

DownloadRunPart::DownloadRunPart(std::shared_ptr<MediaEngine> engine, QObject* parent)
    : QObject(parent), m_engine(std::move(engine))
{
}

void DownloadRunPart::start(const DownloadJob& job, Handlers handlers)
{
    const QUuid token = QUuid::createUuid();
    m_token = token;
    m_jobID = job.id;
    m_handlers = std::move(handlers);
    m_cancelled = false;
    m_control = std::make_shared<DownloadTaskControl>();
    m_process.reset();

    // The engine delivers the callbacks only while this part lives; the guarded pointer keeps a fake
    // engine to the same rule. Progress and retries go straight to the queue's handlers, for this run only.
    QPointer<DownloadRunPart> part(this);
    const auto current = [part, token] { return part && part->m_jobID && part->m_token == token; };
    const auto whileCurrent = [current](auto handler) {
        return [current, handler](const auto& value) {
            if (current() && handler)
                handler(value);
        };
    };
    m_engine->startDownload(
        job, m_control, this,
        [part, token](const std::shared_ptr<platform::ProcessHandle>& process) {
            if (part && process)
                part->launched(token, process);
        },
        whileCurrent(m_handlers.progress), whileCurrent(m_handlers.retrying),
        [part, current](const DownloadResult& result) {
            if (!current())
                return;
            // A copy: the handler ends the run (finishRun), which lets go of the handlers.
            const auto completed = part->m_handlers.completed;
            if (completed)
                completed(result);
        });
}

void DownloadRunPart::launched(const QUuid& token, const std::shared_ptr<platform::ProcessHandle>& process)
{
    // Only the running job's process is kept; a report of an older run is stopped, not kept.
    if (!m_jobID || m_token != token) {
        process->terminate();
        return;
    }
    m_process = process;
    // A cancel that came before the process existed still stops it.
    if (m_cancelled || (m_handlers.keepProcess && !m_handlers.keepProcess()))
        process->terminate();
}

void DownloadRunPart::cancel(const QUuid& jobID)
{
    if (m_jobID != jobID)
        return;
    m_cancelled = true;
    if (m_control)
        m_control->cancel();
    if (m_process)
        m_process->terminate();
}

void DownloadRunPart::finishRun()
{
    m_jobID.reset();
    m_token = QUuid();
    m_handlers = Handlers();
    m_cancelled = false;
    m_process.reset();
    m_control.reset();
}

void DownloadRunPart::stop()
{
    if (m_control)
        m_control->cancel();
    if (m_process)
        m_process->terminate();
}
