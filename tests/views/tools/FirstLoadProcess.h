#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

// The first file load of a fresh process, for the tests and the benchmark that start their own program again
// as that process. The fresh process is prepared as main() prepares the application (the graphics set-up, the
// player's backend made ready from start-up on), shows the editor's player view with the real player in a
// window, opens the clip right away, waits for its first frame and plays it for a second and a half. A 50 ms
// timer on the main thread stands for the window's event loop: its longest gap, from the load until that
// playing is done, is how long the window stopped answering. The process ends with _Exit, because GStreamer's
// threads may still be winding down.
namespace firstload {

// To be called first in main(): when this process was started by openInFreshProcess, it opens the file and
// exits (0 when the file played); otherwise it returns at once.
void runIfFreshProcess(int argc, char** argv);

struct Options {
    QString clip;
    QSize viewSize{640, 360};
    // Where GStreamer keeps its registry cache (XDG_CACHE_HOME); empty: the caller's.
    QString cacheFolder;
    // The X display to run on, as a desktop launcher starts the application (nothing chosen about Qt's
    // plugins); empty: the offscreen platform.
    QString display;
    // QT_XCB_GL_INTEGRATION set as a user may set it (with display only); empty: not set.
    QString glIntegration;
};

struct Result {
    QString output;      // what the process printed, and how it ended when that was not a normal exit
    bool played = false; // it ended with 0: the first frame showed and the file played
    QString summary;     // the line with the longest gap and the times
    qint64 longestGapMs = -1;
    qint64 readyAfterMs = -1;      // when the backend was ready, from the load
    qint64 firstFrameAfterMs = -1; // when the first frame had shown, from the load
};

// An ordinary clip (H.264 and AAC, 640 × 360, 4 s), made once.
QString ordinaryClip();

// Starts this program again as a fresh process that opens options.clip, and waits for it to end.
Result openInFreshProcess(const Options& options);

} // namespace firstload
