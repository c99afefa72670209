#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace platform {

// The note a run keeps of the files it is writing that must not outlive it: the hidden partial outputs beside
// a result (the converter's ".Vantle-…", the ".vantle-….part" of a move or a whole-file write) and a result
// that a tool writes under its final name before it is checked. One object is one entry file in folder(),
// which this process keeps locked (flock) while the object lives; the kernel drops the lock when the process
// ends however it ends. At the next start, removeAbandoned() removes what the entries no running copy holds
// name, and those entries.
//
// Note a path before the file is made; destroy the object (or call clear()) once the run has given the file
// its final name, removed it, or checked it. Best effort: when the state folder cannot be written, the run
// goes on without a note. One thread uses an object at a time.
class UnfinishedOutputs {
public:
    UnfinishedOutputs() = default;
    explicit UnfinishedOutputs(const QString& path);
    ~UnfinishedOutputs();
    UnfinishedOutputs(const UnfinishedOutputs&) = delete;
    UnfinishedOutputs& operator=(const UnfinishedOutputs&) = delete;

    // Notes the absolute path of a file that the run is about to make or change. A later clean-up removes
    // it only when it is a plain file of this user that changed after since (by default: now).
    void add(const QString& path, const QDateTime& since = QDateTime::currentDateTimeUtc());
    // Ends the note: its entry file goes. What it named is left as it is.
    void clear();

    // $XDG_STATE_HOME/Vantle/unfinished (~/.local/state/Vantle/unfinished when XDG_STATE_HOME is unset or
    // not absolute); empty without a home folder.
    static QString folder();

    // Removes what the entries in entryFolder that no running process holds name, then those entries: each
    // path only when it is still a plain file (not a link) of this user that changed after the time noted
    // with it and before this call, and that no held entry names. Nothing else is touched. Blocks on the file
    // system: call it on a worker thread. Returns the files removed.
    static QStringList removeAbandoned(const QString& entryFolder = folder());

private:
    bool open();

    int m_fd = -1;
    QString m_entry;
    bool m_failed = false;
};

} // namespace platform
