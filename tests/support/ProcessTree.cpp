/*
 * Reads the process table from /proc into a flat list and walks it by parent pid to find what is
 * below a given process. Each query takes a new snapshot, so two calls in a row can differ.
 * OrphanCatcher builds on that walk: its constructor has orphans handed to this process,
 * leftOver() reaps the ended ones before it lists the running ones, and the destructor repeats
 * this with SIGKILL until nothing is left or its rounds run out.
 */
#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantle::test {

namespace {

QList<ProcessEntry> allProcesses()
{
    QList<ProcessEntry> entries;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        bool isNumber = false;
        const qint64 pid = name.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue; // gone meanwhile
        const QByteArray stat = file.readAll();
        // "pid (comm) state ppid pgrp …": the name may hold spaces and parentheses, so read from the last ')'.
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // close + 2 skips the parenthesis and the space after it: "12 (a b) S 1 12 …" splits into
        // "S", "1", "12", so state, parent and group are fields 0, 1 and 2.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        ProcessEntry entry;
        entry.pid = pid;
        entry.name = stat.mid(open + 1, close - open - 1);
        entry.state = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
        entry.parent = fields.at(1).toLongLong();
        entry.group = fields.at(2).toLongLong();
        entries << entry;
    }
    return entries;
}

} // namespace

QByteArray commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray arguments = file.readAll();
    // The kernel ends each argument with a NUL. Without dropping the last one, "ls\0-l\0" would
    // become "ls -l" with a trailing space.
    if (arguments.endsWith('\0'))
        arguments.chop(1);
    return arguments.replace('\0', ' ');
}

QList<ProcessEntry> descendantsOf(qint64 root)
{
    const QList<ProcessEntry> all = allProcesses();
    QMultiHash<qint64, ProcessEntry> byParent;
    for (const ProcessEntry& entry : all)
        byParent.insert(entry.parent, entry);
    QList<ProcessEntry> found;
    // Breadth first: pids are taken from the front and children added at the back, so a parent
    // comes before its children. The root only seeds the queue.
    QList<qint64> pending{root};
    while (!pending.isEmpty()) {
        const qint64 parent = pending.takeFirst();
        for (const ProcessEntry& child : byParent.values(parent)) {
            found << child;
            pending << child.pid;
        }
    }
    return found;
}

QList<ProcessEntry> runningDescendantsOf(qint64 root)
{
    QList<ProcessEntry> running;
    for (const ProcessEntry& entry : descendantsOf(root)) {
        if (!entry.isZombie())
            running << entry;
    }
    return running;
}

OrphanCatcher::OrphanCatcher()
{
    m_active = ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

OrphanCatcher::~OrphanCatcher()
{
    // One pass is not enough, because a killed process must still be reaped by the leftOver() of a
    // later round. The sleeps add up to about two seconds at most (200 rounds of 10 ms).
    for (int round = 0; round < 200; ++round) {
        const QList<ProcessEntry> left = leftOver();
        bool zombies = false;
        // leftOver() lists only running processes, so our own zombies are looked for separately.
        // Kept ones are left out: nothing here reaps them, and they would hold the loop to its
        // last round.
        for (const ProcessEntry& entry : descendantsOf(::getpid()))
            zombies = zombies || (entry.parent == ::getpid() && entry.isZombie() && !m_kept.contains(entry.pid));
        if (left.isEmpty() && !zombies)
            break;
        for (const ProcessEntry& entry : left)
            ::kill(static_cast<pid_t>(entry.pid), SIGKILL);
        ::usleep(10000);
    }
    if (m_active)
        ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

void OrphanCatcher::reapOrphans() const
{
    for (const ProcessEntry& entry : descendantsOf(::getpid())) {
        // waitpid() works only on our own children; a deeper zombie is for its own parent to reap.
        // Reaping a kept one would take the exit status from whoever waits for it.
        if (entry.parent != ::getpid() || !entry.isZombie() || m_kept.contains(entry.pid))
            continue;
        while (::waitpid(static_cast<pid_t>(entry.pid), nullptr, WNOHANG) < 0 && errno == EINTR) {
        }
    }
}

QList<ProcessEntry> OrphanCatcher::leftOver(const QSet<qint64>& alsoIgnore) const
{
    reapOrphans();
    QList<ProcessEntry> left;
    for (const ProcessEntry& entry : runningDescendantsOf(::getpid())) {
        if (!m_kept.contains(entry.pid) && !alsoIgnore.contains(entry.pid))
            left << entry;
    }
    return left;
}

QByteArray describe(const QList<ProcessEntry>& entries)
{
    QByteArray text;
    for (const ProcessEntry& entry : entries)
        text += entry.name + " (" + QByteArray::number(entry.pid) + ") ";
    return text.trimmed();
}

} // namespace vantle::test
