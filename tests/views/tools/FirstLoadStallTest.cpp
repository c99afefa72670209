// A fresh process, prepared as main() prepares the application, opens its first file in the editor right
// after its window shows, while the player's backend is still being made ready: the window keeps answering.
// The largest gap of the window's event loop (FirstLoadProcess.h), from the load until the first frame has
// shown and the file has played, must stay well under what starting GStreamer on the main thread takes. The
// test starts this same program again as that process, on the offscreen platform.
#include "FirstLoadProcess.h"
#include "TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// When Qt started GStreamer on the main thread, the window stopped for 3.5–19 s without a registry cache and for
// 0.8–4.2 s with one (sanitizer build, busy machine); the gap ended when the backend was ready. With the backend
// made ready off the main thread, the largest gap was 0.25–0.8 s there (Qt's own set-up of its backend, a
// player's audio sink and the frames of the second of playback), while the backend took 1.5–7.6 s to get ready.
constexpr qint64 kLongestAnswerMs = 2000;

} // namespace

// The first start after GStreamer or its plugins were installed (no registry cache: GStreamer rebuilds it, which
// takes seconds), then the next start with the cache it wrote: each time the first file plays, and the window
// answers throughout. Without a cache the window answers all the while the backend is being made ready: its
// largest gap is a small part of that time (it was all of it when the main thread made the backend ready).
TEST(FirstLoadStall, TheWindowKeepsAnsweringWhileTheFirstFileOfAProcessLoads)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    for (const bool cached : {false, true}) {
        const char* start = cached ? "with the registry cache" : "without a registry cache";
        SCOPED_TRACE(start);
        firstload::Options options;
        options.clip = firstload::ordinaryClip();
        options.cacheFolder = cache.path();
        const firstload::Result load = firstload::openInFreshProcess(options);
        std::printf("%s: %s\n", start, qPrintable(load.summary));
        ASSERT_TRUE(load.played) << qPrintable(load.output);
        ASSERT_GE(load.longestGapMs, 0) << qPrintable(load.output);
        EXPECT_LT(load.longestGapMs, kLongestAnswerMs) << qPrintable(load.summary);
        if (!cached) {
            EXPECT_LT(load.longestGapMs, load.readyAfterMs / 2) << qPrintable(load.summary);
        }
    }
}

int main(int argc, char** argv)
{
    firstload::runIfFreshProcess(argc, argv);
    return vantle::test::runTestMain(argc, argv);
}
