#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vantle::test {

// A temporary tool folder holding stand-in executables (small /bin/sh or python3 scripts).
//
// ONLY for what the real tools cannot produce offline: YouTube's sign-in error texts, yt-dlp's automatic
// captions, a yt-dlp that answers `--help` with or without some option, a tool that is present but
// broken. Everything else runs the real yt-dlp against LoopbackHttpServer and the real ffmpeg/ffprobe on
// MediaFixtures. A test that uses a stand-in says so, and why, in a comment.
//
// Scripts are written to a temporary name, closed, made executable (0755) and then renamed into place,
// so a concurrent fork in another thread can never hold them open for writing ("Text file busy").
// The folder and everything in it is removed when the object is destroyed.
class StandInTool {
public:
    StandInTool(); // creates the folder; throws std::runtime_error when it cannot
    ~StandInTool();

    StandInTool(const StandInTool&) = delete;
    StandInTool& operator=(const StandInTool&) = delete;

    QString folder() const; // absolute path of the tool folder

    // Writes folder()/name as "#!/bin/sh" + "\n" + body and returns its absolute path. The body sees the
    // arguments as "$@"; e.g.
    //   tools.addShellScript("yt-dlp", R"(echo "ERROR: [youtube] abc: Sign in to confirm you're not a bot" >&2; exit
    //   1)");
    QString addShellScript(const QString& name, const QByteArray& body);
    // Writes folder()/name as "#!/usr/bin/env python3" + "\n" + body.
    QString addPythonScript(const QString& name, const QByteArray& body);
    // Writes a script that prints stdoutText to stdout and stderrText to stderr, then exits with exitCode
    // (the texts are passed through byte for byte, whatever they hold).
    QString addFixedOutput(const QString& name, const QByteArray& stdoutText, const QByteArray& stderrText,
                           int exitCode);
    // Writes any file with the given mode (e.g. a non-executable one to test the lookup).
    QString addFile(const QString& name, const QByteArray& content, int mode = 0755);

    // What scripts wrote with logArguments(): per run, each argument on a line of its own, then a line
    // "--". Useful to check the command line the code built.
    QString argumentLogPath() const;
    QByteArray argumentLog() const;
    // A shell snippet that appends the run's arguments to argumentLogPath(); put it first in a body.
    QByteArray logArguments() const;

private:
    QTemporaryDir m_dir;
};

} // namespace vantle::test
