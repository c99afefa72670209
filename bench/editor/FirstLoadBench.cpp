// How long the window stops answering when a session opens its first file in the editor.
//
// Each iteration starts a fresh process of this program (FirstLoadProcess.h), prepared as main() prepares the
// application (the player's backend is made ready from start-up on), with the editor, the real player and the
// player view of 1280 × 720 in a window on the offscreen platform. Right after the window shows, it opens a
// 1280 × 720 H.264 + AAC file and plays it for a second and a half once its first frame has shown. A 50 ms
// timer on the main thread stands for the window's event loop: its longest gap, from the load until that
// playing is done, is the stall.
//
//   FirstLoadStall/registry_cached:   GStreamer's registry cache is there (every start but the first after
//                                     an installation or a change of plugins).
//   FirstLoadStall/no_registry_cache: it is not, so GStreamer rebuilds it (a fresh cache folder each time).
//
// Time is the stall of each iteration (manual time); counters, in seconds: stall_max_s (the worst
// iteration), ready_s (when the backend was ready, from the load), first_frame_s (the first frame shown,
// from the load). Inputs are made once and kept (EditorBenchInputs.h); 5 iterations per measurement by
// default.
#include "EditorBenchInputs.h"
#include "FirstLoadProcess.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

void FirstLoadStall(benchmark::State& state, const QString& clip, bool cached)
{
    QTemporaryDir kept;
    firstload::Options options;
    options.clip = clip;
    options.viewSize = QSize(1280, 720);
    options.cacheFolder = kept.path();
    if (cached)
        firstload::openInFreshProcess(options); // writes the registry cache the runs then read
    double worst = 0, ready = 0, frame = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir fresh;
        options.cacheFolder = cached ? kept.path() : fresh.path();
        const firstload::Result run = firstload::openInFreshProcess(options);
        if (!run.played || run.longestGapMs < 0) {
            state.SkipWithError("the first file did not play");
            break;
        }
        const double stall = double(run.longestGapMs) / 1000.0;
        state.SetIterationTime(stall);
        worst = std::max(worst, stall);
        ready += double(run.readyAfterMs) / 1000.0;
        frame += double(run.firstFrameAfterMs) / 1000.0;
        ++runs;
    }
    state.counters["stall_max_s"] = worst;
    state.counters["ready_s"] = runs ? ready / runs : 0;
    state.counters["first_frame_s"] = runs ? frame / runs : 0;
}

} // namespace

int main(int argc, char** argv)
{
    firstload::runIfFreshProcess(argc, argv);
    QCoreApplication app(argc, argv);
    const QString clip =
        editorbench::makeInput(QStringLiteral("first-load-720p.mp4"), QStringLiteral("testsrc2=s=1280x720:r=30:d=10"));
    benchmark::RegisterBenchmark("FirstLoadStall/registry_cached", FirstLoadStall, clip, true)
        ->Iterations(editorbench::iterations(5))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("FirstLoadStall/no_registry_cache", FirstLoadStall, clip, false)
        ->Iterations(editorbench::iterations(5))
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
