#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

namespace vantle::test {

// One process as /proc shows it.
struct ProcessEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    qint64 group = 0;
    char state = 0;  // 'R', 'S', 'Z', …
    QByteArray name; // the kernel's short name (comm): "ffmpeg", "yt-dlp", "vantle-guard"
    bool isZombie() const { return state == 'Z' || state == 'X'; }
};

// The process's arguments joined by spaces (empty when it is gone).
QByteArray commandLine(qint64 pid);

// Every process below `root` (children, their children, …), zombies included.
QList<ProcessEntry> descendantsOf(qint64 root);
// The same without zombies: the processes still running.
QList<ProcessEntry> runningDescendantsOf(qint64 root);

// Makes this process the reaper of the orphans below it while the object lives (PR_SET_CHILD_SUBREAPER):
// whatever a child of ours leaves running when it ends becomes our child, so a test sees every process that
// outlived the one it killed, however deep it was. Orphans that have ended are reaped as they are found; the
// destructor kills and reaps whatever is still left, so a failed test leaves nothing running for the next.
class OrphanCatcher {
public:
    OrphanCatcher();
    ~OrphanCatcher();
    OrphanCatcher(const OrphanCatcher&) = delete;
    OrphanCatcher& operator=(const OrphanCatcher&) = delete;

    bool isActive() const { return m_active; }
    // A process of the test's own (a child a handle waits for, the test's child guard): never reaped nor
    // killed here, and not counted by leftOver().
    void keep(qint64 pid) { m_kept.insert(pid); }
    // Our running descendants other than the kept ones and `alsoIgnore` (what runs below those is counted).
    QList<ProcessEntry> leftOver(const QSet<qint64>& alsoIgnore = {}) const;

private:
    void reapOrphans() const;

    bool m_active = false;
    QSet<qint64> m_kept;
};

// "name (pid)" for each entry, for failure messages.
QByteArray describe(const QList<ProcessEntry>& entries);

} // namespace vantle::test
