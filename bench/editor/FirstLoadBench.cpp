// How long the window stops answering when a session opens its first file in the editor.
//
// Each iteration starts a fresh process of this program, prepared as main() prepares the application (the
// player's backend is made ready from start-up on), with the editor, the real player and the player view in a
// window on the offscreen platform. Right after the window shows, it opens a 1280 × 720 H.264 + AAC file and
// plays it for a second once its first frame has shown. A 50 ms timer on the main thread stands for the
// window's event loop: its longest gap, from the load until that second has played, is the stall.
//
//   FirstLoadStall/registry_cached:   GStreamer's registry cache is there (every start but the first after
//                                     an installation or a change of plugins).
//   FirstLoadStall/no_registry_cache: it is not, so GStreamer rebuilds it (a fresh cache folder each time).
//
// Time is the stall of each iteration (manual time); counters, in seconds: stall_max_s (the worst
// iteration), ready_s (when the backend was ready, from the load), first_frame_s (the first frame shown,
// from the load). Inputs are made once and kept:
//   VANTLE_BENCH_DIR          where inputs are made (default: <temp>/vantle-editor-bench)
//   VANTLE_BENCH_ITERATIONS   iterations per measurement (default 5)
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"
#include "engine/common/ToolLookup.h"
#include "platform/ProcessHandle.h"
#include "views/tools/EditorPlayerView.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace {

// Set in the environment of the process that opens the file: the file's path.
constexpr const char* kClipVariable = "VANTLE_BENCH_FIRST_LOAD_CLIP";

int iterations()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VANTLE_BENCH_ITERATIONS", &ok);
    return ok && value > 0 ? value : 5;
}

QString benchFolder()
{
    QString folder = qEnvironmentVariable("VANTLE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("vantle-editor-bench"));
    QDir().mkpath(folder);
    return folder;
}

QString makeInput()
{
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("first-load-720p.mp4"));
    if (QFileInfo::exists(path))
        return path;
    platform::ProcessOptions options;
    options.program = YTDLPService::executable(QStringLiteral("ffmpeg")).value_or(QString());
    options.arguments = QStringList{QStringLiteral("-nostdin"),
                                    QStringLiteral("-v"),
                                    QStringLiteral("error"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=s=1280x720:r=30:d=10"),
                                    QStringLiteral("-f"),
                                    QStringLiteral("lavfi"),
                                    QStringLiteral("-i"),
                                    QStringLiteral("sine=sample_rate=48000"),
                                    QStringLiteral("-shortest"),
                                    QStringLiteral("-c:v"),
                                    QStringLiteral("libx264"),
                                    QStringLiteral("-preset"),
                                    QStringLiteral("veryfast"),
                                    QStringLiteral("-c:a"),
                                    QStringLiteral("aac"),
                                    path + QStringLiteral(".part.mp4")};
    const auto output = platform::runToCompletion(platform::ProcessHandle::create(options));
    if (output.exit.code != 0 || !QFile::rename(path + QStringLiteral(".part.mp4"), path))
        throw std::runtime_error(output.standardError.toStdString());
    return path;
}

// Runs the event loop until condition holds, sleeping between events as the application's loop does.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick; // wakes the loop to look at the condition and the deadline
    tick.start(5);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The fresh process: prints "stall <ms> ready <ms> frame <ms>" and exits 0 once the file has played.
[[noreturn]] void openFirstFile(int argc, char** argv)
{
    QApplication app(argc, argv);
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());
    playerbackend::prepare();
    int code = 1;
    {
        VideoEditorModel editor;
        editor.setMuted(true);
        EditorPlayerView view(editor);
        view.resize(1280, 720);
        view.show();
        int shown = 0;
        QObject::connect(&view, &EditorPlayerView::frameShown, &view, [&] { ++shown; });
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, readyAt = -1;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            if (readyAt < 0 && playerbackend::isReady())
                readyAt = now;
        });
        tick.start();
        editor.load(qEnvironmentVariable(kClipVariable));
        const bool framed =
            waitUntil([&] { return shown > 0 || (!editor.isLoading() && !editor.canPlay()); }, 120000) &&
            editor.canPlay();
        const qint64 frameAt = clock.elapsed();
        bool played = false;
        if (framed) {
            editor.togglePlayback();
            played = waitUntil([&] { return editor.time() >= 1.0 || !editor.canPlay(); }, 30000) && editor.canPlay();
        }
        longest = std::max(longest, clock.elapsed() - last);
        std::printf("stall %lld ready %lld frame %lld\n", static_cast<long long>(longest),
                    static_cast<long long>(readyAt), static_cast<long long>(frameAt));
        code = played ? 0 : 1;
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

struct Run {
    double stall = 0, ready = 0, frame = 0;
    bool ok = false;
};

Run runFreshProcess(const QString& clip, const QString& cacheFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
    environment.remove(QStringLiteral("GST_REGISTRY"));
    environment.remove(QStringLiteral("GST_REGISTRY_1_0"));
    environment.insert(QString::fromLatin1(kClipVariable), clip);
    platform::ProcessOptions options;
    options.program = QCoreApplication::applicationFilePath();
    options.environment = environment.toStringList();
    const auto output = platform::runToCompletion(platform::ProcessHandle::create(options));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("stall (\\d+) ready (-?\\d+) frame (\\d+)"))
                                              .match(QString::fromLocal8Bit(output.standardOutput));
    Run run;
    run.ok = !output.exit.crashed && output.exit.code == 0 && match.hasMatch();
    if (match.hasMatch()) {
        run.stall = match.captured(1).toDouble() / 1000.0;
        run.ready = match.captured(2).toDouble() / 1000.0;
        run.frame = match.captured(3).toDouble() / 1000.0;
    }
    return run;
}

void FirstLoadStall(benchmark::State& state, const QString& clip, bool cached)
{
    QTemporaryDir kept;
    if (cached)
        runFreshProcess(clip, kept.path()); // writes the registry cache the runs then read
    double worst = 0, ready = 0, frame = 0;
    int runs = 0;
    for (auto _ : state) {
        QTemporaryDir fresh;
        const Run run = runFreshProcess(clip, cached ? kept.path() : fresh.path());
        if (!run.ok) {
            state.SkipWithError("the first file did not play");
            break;
        }
        state.SetIterationTime(run.stall);
        worst = std::max(worst, run.stall);
        ready += run.ready;
        frame += run.frame;
        ++runs;
    }
    state.counters["stall_max_s"] = worst;
    state.counters["ready_s"] = runs ? ready / runs : 0;
    state.counters["first_frame_s"] = runs ? frame / runs : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kClipVariable))
        openFirstFile(argc, argv);
    QCoreApplication app(argc, argv);
    const QString clip = makeInput();
    benchmark::RegisterBenchmark("FirstLoadStall/registry_cached", FirstLoadStall, clip, true)
        ->Iterations(iterations())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::RegisterBenchmark("FirstLoadStall/no_registry_cache", FirstLoadStall, clip, false)
        ->Iterations(iterations())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
