#pragma once

#include <QtGlobal>

// The guard of our child processes: a small process of ours that stops every child process group still
// running once this program has ended, however it ended (SIGKILL too), and the helpers those children
// started in their groups (yt-dlp's ffmpeg). A parent-death signal would reach only the direct child.
//
// The guard is a copy of this process made by fork(). It keeps none of our file descriptors but one end of
// a socket pair whose other end only this process holds (close-on-exec, so no child inherits it). We tell it
// each child process group as it starts and as it ends; when its end of the pair reads end of file, this
// process is gone: it sends SIGTERM to every group it was told of, SIGKILL to what is left a second later,
// and exits. It runs in a process group of its own (a terminal's Ctrl-C or a signal to our group leaves it
// alone) with every signal blocked, so only SIGKILL or the end of this process ends it.
//
// platform::ProcessHandle reports its children; nothing else needs to call watch() or forget().
namespace platform::childguard {

// Makes the guard now, when there is none yet. A fork keeps the pages the process had at that moment for
// as long as the copy lives, so the program calls this first thing, while it is small and has one thread;
// watch() makes the guard when nobody did.
void start();

// The child process group led by `group` started. Makes the guard when there is none (or a new one when the
// old one was ended by someone else, telling it every group still running).
void watch(qint64 group);
// The group's leader has ended. Call it before the leader is reaped: while it is a zombie its id cannot be
// given to another process, so the guard never signals a stranger.
void forget(qint64 group);

// The guard's process id, 0 while there is none.
qint64 guardPid();

} // namespace platform::childguard
