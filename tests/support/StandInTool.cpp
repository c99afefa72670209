/*
 * Writes small scripts and other files into a temporary folder that lives as long as the object.
 * The script methods put an interpreter line before the body and pass it to addFile(), which
 * writes under a temporary name and renames; a failure on the way throws std::runtime_error.
 * addFixedOutput() starts its script with logArguments(), so each run adds to a log in the same
 * folder, which argumentLog() reads back.
 */
#include "StandInTool.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vantle::test {

namespace {

// Inside single quotes the shell takes everything literally but the quote itself. That one closes
// the string, adds an escaped quote and opens the string again: it's becomes 'it'\''s'.
QByteArray shellQuote(const QByteArray& text)
{
    QByteArray quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

void writeAtomically(const QString& path, const QByteArray& content, int mode)
{
    // The temporary file sits beside its target, so the rename stays within one file system and
    // replaces the target in one step. The unique name and O_EXCL keep two writers from sharing a
    // file.
    const QString temp = path + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("StandInTool: cannot create " + temp.toStdString());
    qint64 written = 0;
    // write() may take only part of the data, so each turn goes on from the bytes already written;
    // an interrupted call is repeated.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tempName.constData());
            throw std::runtime_error("StandInTool: cannot write " + temp.toStdString());
        }
        written += n;
    }
    ::fchmod(fd, static_cast<mode_t>(mode));
    ::close(fd);
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(tempName.constData());
        throw std::runtime_error("StandInTool: cannot rename to " + path.toStdString());
    }
}

} // namespace

StandInTool::StandInTool() : m_dir(QDir::temp().filePath(QStringLiteral("VantleTestTools-XXXXXX")))
{
    if (!m_dir.isValid())
        throw std::runtime_error("StandInTool: cannot create a temporary tool folder");
}

StandInTool::~StandInTool() = default;

QString StandInTool::folder() const
{
    return m_dir.path();
}

QString StandInTool::addFile(const QString& name, const QByteArray& content, int mode)
{
    const QString path = QDir(m_dir.path()).filePath(name);
    writeAtomically(path, content, mode);
    return path;
}

QString StandInTool::addShellScript(const QString& name, const QByteArray& body)
{
    return addFile(name, "#!/bin/sh\n" + body + "\n", 0755);
}

QString StandInTool::addPythonScript(const QString& name, const QByteArray& body)
{
    return addFile(name, "#!/usr/bin/env python3\n" + body + "\n", 0755);
}

QString StandInTool::addFixedOutput(const QString& name, const QByteArray& stdoutText, const QByteArray& stderrText,
                                    int exitCode)
{
    QByteArray body = logArguments();
    // With '%s' as the format, percent signs and backslashes in the text are printed as they are,
    // and no newline is added.
    body += "printf '%s' " + shellQuote(stdoutText) + "\n";
    body += "printf '%s' " + shellQuote(stderrText) + " >&2\n";
    body += "exit " + QByteArray::number(exitCode);
    return addShellScript(name, body);
}

QString StandInTool::argumentLogPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral(".arguments.log"));
}

QByteArray StandInTool::argumentLog() const
{
    QFile file(argumentLogPath());
    // The log does not exist until a script has logged a run, so no run yet reads as empty.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QByteArray StandInTool::logArguments() const
{
    // Appending keeps the earlier runs. Arguments "a b" and "c" give the lines "a b", "c" and
    // "--"; a run without arguments adds just the "--".
    return "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> " + shellQuote(QFile::encodeName(argumentLogPath())) +
           "\nprintf '%s\\n' -- >> " + shellQuote(QFile::encodeName(argumentLogPath())) + "\n";
}

} // namespace vantle::test
