/*
 * Runs file inspections on the worker pool and conversions through the engine, and decides which
 * of their reports still count. inspect() and start() each issue a fresh id, and an answer is
 * passed on only while its id is the current one. For a conversion, start() sets m_current,
 * launched() attaches the process and completed() clears it, while m_processes separately holds
 * the processes, those of replaced runs included, so that stop() can reach them.
 */
#include "model/ConversionPart.h"

#include "model/BackgroundWork.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

ConversionPart::ConversionPart(std::shared_ptr<MediaEngine> engine, QObject* parent)
    : QObject(parent), m_engine(std::move(engine))
{
}

void ConversionPart::inspect(const QString& path, InspectionHandler onDone)
{
    const QUuid request = QUuid::createUuid();
    m_inspectionRequest = request;
    QPointer<ConversionPart> part(this);
    // The worker holds its own reference to the engine, since the part may be deleted while
    // inspectFile blocks.
    std::shared_ptr<MediaEngine> engine = m_engine;
    modelwork::runInBackground([part, engine, path, request, onDone = std::move(onDone)] {
        std::optional<ConversionMediaInfo> info;
        QString error;
        try {
            info = engine->inspectFile(path);
        } catch (...) {
            error = ConversionService::describeError(std::current_exception());
            if (error.isEmpty())
                error = QStringLiteral("The file could not be inspected.");
        }
        modelwork::postToMainThread([part, request, info, error, onDone] {
            // Another file was loaded meanwhile (or the same one again): only the latest request counts.
            if (part && part->m_inspectionRequest == request && onDone)
                onDone(info, error);
        });
    });
}

void ConversionPart::forgetRun()
{
    // The process is not stopped here; it stays in m_processes, where stop() still finds it.
    m_current.reset();
}

void ConversionPart::start(const Run& run, const QString& destination, RunHandlers handlers)
{
    const QUuid token = QUuid::createUuid();
    // Set before convert() is called, so that even a report made during that call finds its token.
    m_current = Current{token, run, std::move(handlers), false, nullptr};
    QPointer<ConversionPart> part(this);
    m_engine->convert(
        run.input, run.preset, destination, this,
        [part, token](const std::shared_ptr<platform::ProcessHandle>& process, const QString& method) {
            if (part)
                part->launched(token, process, method);
            else if (process)
                process->terminate();
        },
        [part, token](std::optional<double> fraction, std::optional<qint64> bytes) {
            // Progress ends with the cancel even though the token still matches; the completion is
            // still delivered, as long as no newer run took over.
            if (!part || !part->m_current || part->m_current->token != token || part->m_current->cancelled)
                return;
            if (part->m_current->handlers.progress)
                part->m_current->handlers.progress(fraction, bytes);
        },
        [part, token](const ConversionResult& result) {
            if (part)
                part->completed(token, result);
        });
}

void ConversionPart::launched(const QUuid& token, const std::shared_ptr<platform::ProcessHandle>& process,
                              const QString& method)
{
    if (!process)
        return;
    // Tracked until its run ends, so that quitting can stop it and remove its hidden output.
    m_processes.append(process);
    if (!m_current || m_current->token != token) {
        // A run that was cancelled and replaced: it must not go on.
        process->terminate();
        return;
    }
    m_current->process = process;
    if (m_current->handlers.launched)
        m_current->handlers.launched(method);
    // Cancelled before ffmpeg started.
    if (m_current && m_current->token == token && m_current->cancelled)
        process->terminate();
}

void ConversionPart::completed(const QUuid& token, const ConversionResult& result)
{
    // Done before the token test, so the end of a replaced run also clears finished processes. One
    // still winding down stays listed until a later completion or stop().
    m_processes.removeIf([](const std::shared_ptr<platform::ProcessHandle>& process) { return !process->isRunning(); });
    if (!m_current || m_current->token != token)
        return;
    // Taken out and cleared before the handler runs, so a run started from the handler is not
    // wiped afterwards.
    const Current current = std::move(*m_current);
    m_current.reset();
    if (current.handlers.completed)
        current.handlers.completed(current.run, result);
}

void ConversionPart::cancel()
{
    if (!m_current)
        return;
    // Without a process yet the flag alone carries the cancel, and launched() terminates the
    // process when it arrives.
    m_current->cancelled = true;
    if (m_current->process)
        m_current->process->terminate();
}

QStringList ConversionPart::stop()
{
    // The hidden output file of a running conversion (".Vantle-…"), named in ffmpeg's arguments.
    QStringList hiddenFiles;
    for (const auto& process : std::as_const(m_processes)) {
        process->terminate();
        // Only the last path component counts: "/out/.Vantle-a.mp4" is collected,
        // "/out/.Vantle-a/b.mp4" is not, as its name is "b.mp4".
        for (const QString& argument : process->options().arguments) {
            if (QFileInfo(argument).fileName().startsWith(QStringLiteral(".Vantle-")))
                hiddenFiles << argument;
        }
    }
    if (m_current && m_current->process)
        m_current->process->terminate();
    m_processes.clear();
    return hiddenFiles;
}
