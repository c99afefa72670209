#include "platform/UnfinishedOutputs.h"

#include "platform/PosixFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// File-system times lag the clock by a tick at most; the slack keeps a file made right after its note in.
constexpr qint64 clockSlackMs = 200;
// An entry file still under its first name whose lock is free is a note that was never finished, once it is
// older than this (before, its maker may be about to lock it).
constexpr qint64 unfinishedEntryAgeMs = 60 * 1000;

const QLatin1StringView entrySuffix(".entry");
const QLatin1StringView stagingSuffix(".new");

qint64 milliseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return bytes;
        bytes.append(buffer, n);
        offset += n;
    }
}

struct Note {
    QString path;
    qint64 since = 0;
};

// The notes of an entry, one JSON object per line; a last line cut off by the end of its writer is skipped.
std::vector<Note> notesOf(const QByteArray& bytes)
{
    std::vector<Note> notes;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines.at(i)).object();
        const QString path = object.value(QStringLiteral("path")).toString();
        const QJsonValue since = object.value(QStringLiteral("since"));
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || !since.isDouble())
            continue;
        notes.push_back({path, qint64(since.toDouble())});
    }
    return notes;
}

struct Entry {
    QString path;
    int fd = -1;
};

} // namespace

UnfinishedOutputs::UnfinishedOutputs(const QString& path)
{
    add(path);
}

UnfinishedOutputs::~UnfinishedOutputs()
{
    clear();
}

QString UnfinishedOutputs::folder()
{
    const QString state = posix::xdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
    return state.isEmpty() ? QString() : state + QStringLiteral("/Vantle/unfinished");
}

bool UnfinishedOutputs::open()
{
    if (m_fd >= 0)
        return true;
    if (m_failed)
        return false;
    m_failed = true;
    const QString entries = folder();
    if (entries.isEmpty() || !posix::makePrivateFolders(entries))
        return false;
    // An entry that can be seen is always held by a living run or abandoned, never one not locked yet.
    const QString base = entries + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const int fd = posix::createHeldFile(base + stagingSuffix, base + entrySuffix);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_entry = base + entrySuffix;
    m_failed = false;
    return true;
}

void UnfinishedOutputs::add(const QString& path, const QDateTime& since)
{
    if (path.isEmpty() || !open())
        return;
    QJsonObject note;
    note.insert(QStringLiteral("path"), QFileInfo(path).absoluteFilePath());
    note.insert(QStringLiteral("since"), double(since.toMSecsSinceEpoch()));
    // One line per note, written at once: a note cut off by a sudden end has no line feed and is skipped.
    const QByteArray line = QJsonDocument(note).toJson(QJsonDocument::Compact) + '\n';
    posix::writeAll(m_fd, line.constData(), size_t(line.size()));
}

void UnfinishedOutputs::clear()
{
    if (m_fd < 0)
        return;
    // The name goes first, so that no other copy ever sees this entry without its lock.
    ::unlink(QFile::encodeName(m_entry).constData());
    ::close(m_fd);
    m_fd = -1;
    m_entry.clear();
}

QStringList UnfinishedOutputs::removeAbandoned(const QString& entryFolder)
{
    QStringList removed;
    if (entryFolder.isEmpty())
        return removed;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const uid_t user = ::geteuid();
    const QDir folder(entryFolder);

    // Held entries name files that living runs write: those are never touched, whatever an old entry says.
    QSet<QString> held;
    std::vector<Entry> abandoned;
    const QStringList names = folder.entryList({QStringLiteral("*") + entrySuffix, QStringLiteral("*") + stagingSuffix},
                                               QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = folder.absoluteFilePath(name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != user) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            for (const Note& note : notesOf(readAll(fd)))
                held.insert(note.path);
            ::close(fd);
            continue;
        }
        if (name.endsWith(stagingSuffix) && milliseconds(info.st_mtim) > now - unfinishedEntryAgeMs) {
            ::close(fd);
            continue;
        }
        abandoned.push_back({path, fd});
    }

    for (const Entry& entry : abandoned) {
        for (const Note& note : notesOf(readAll(entry.fd))) {
            if (held.contains(note.path))
                continue;
            const QByteArray path = QFile::encodeName(note.path);
            struct stat info;
            if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != user)
                continue;
            const qint64 changed = milliseconds(info.st_ctim);
            if (changed < note.since - clockSlackMs || changed > now)
                continue;
            if (::unlink(path.constData()) == 0)
                removed << note.path;
        }
        ::unlink(QFile::encodeName(entry.path).constData());
        ::close(entry.fd);
    }
    return removed;
}

} // namespace platform
