/*
 * Finds command-line tools and runs them to completion, gathering output and exit state in a
 * ToolResult. The calling thread reads the output while a second thread holds the time limit,
 * since the read itself is given none.
 */
#include "ToolRunner.h"

#include "platform/ProcessHandle.h"

#include <QStandardPaths>

#include <atomic>
#include <thread>

namespace vantle::test {

QString findTool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs, const QString& workingFolder)
{
    // Returned unchanged when the tool is missing or cannot start: started stays false and
    // exitCode -1.
    ToolResult result;
    const QString path = program.startsWith(u'/') ? program : findTool(program);
    if (path.isEmpty())
        return result;
    platform::ProcessOptions options;
    options.program = path;
    options.arguments = arguments;
    options.workingDirectory = workingFolder;
    const auto process = platform::ProcessHandle::create(options);
    try {
        process->start();
    } catch (const platform::ProcessStartError&) {
        return result;
    }
    result.started = true;

    // A watchdog ends a run that takes too long (the whole process group, so a tool's own children too).
    std::atomic<bool> timedOut{false};
    std::thread watchdog([process, timeoutMs, &timedOut] {
        if (!process->waitForExit(timeoutMs)) {
            timedOut = true;
            process->kill();
        }
    });
    auto [out, err] = process->readAll();
    const platform::ProcessExit exit = process->waitForExit();
    // Must come before timedOut is read or goes out of scope, because the watchdog writes to it by
    // reference.
    watchdog.join();

    result.timedOut = timedOut;
    result.crashed = exit.crashed;
    result.exitCode = exit.crashed ? -1 : exit.code;
    result.standardOutput = std::move(out);
    result.standardError = std::move(err);
    return result;
}

} // namespace vantle::test
