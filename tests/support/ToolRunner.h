#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantle::test {

struct ToolResult {
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Absolute path of a tool found on PATH ("ffmpeg", "ffprobe", "yt-dlp"); empty when missing.
QString findTool(const QString& name);

// Runs a program (absolute path or a name looked up on PATH) through platform::ProcessHandle (argument
// list, no shell, own process group), in workingFolder when given, and waits for it; a run that outlives
// timeoutMs is killed and reported as timedOut. Blocks the calling thread: meant for test set-up and
// checks, not for code under test.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
                   const QString& workingFolder = {});

} // namespace vantle::test
