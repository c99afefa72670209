// A ~200 MB loopback download through YTDLPService::start against the bare yt-dlp with the same
// arguments, side by side: wall time of each, yt-dlp's CPU time and the application's own CPU time.
// The HTTP server runs in a child process (this program with --serve), so the application's CPU time
// holds only what the runner and its callbacks cost.
#include "engine/common/ToolLookup.h"
#include "engine/ytdlp/DownloadRunner.h"
#include "platform/ProcessHandle.h"

#include "LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include <sys/resource.h>

namespace {

// Adds user and system time: 1 s + 600000 µs of user time and 0 s + 500000 µs of system time give
// 1 + 1.1 = 2.1. For RUSAGE_CHILDREN the kernel counts a child only once it has ended and been
// waited for.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Both are set by main before the benchmarks run; benchJob and freshFolder read them.
QString g_url;
QString g_work;

DownloadJob benchJob(const QString& destination)
{
    return DownloadJob({.url = QUrl(g_url),
                        .title = QStringLiteral("Big"),
                        .formatSelector = QStringLiteral("best"),
                        .outputExtension = QStringLiteral("mkv"),
                        .expectedParts = 1,
                        .destination = destination,
                        .outputTemplate = QStringLiteral("%(title)s.%(ext)s")});
}

// Emptied before each run, because yt-dlp skips a download whose output file already exists and
// the run would then measure nothing.
QString freshFolder(const QString& name)
{
    QDir(g_work + QLatin1Char('/') + name).removeRecursively();
    QDir().mkpath(g_work + QLatin1Char('/') + name);
    return g_work + QLatin1Char('/') + name;
}

struct Run {
    double wall = 0;
    double ytdlpCpu = 0;
    double selfCpu = 0;
    bool ok = false;
};

Run bareRun()
{
    const QString tool = *YTDLPService::executable(QStringLiteral("yt-dlp"));
    const QString ffmpeg = *YTDLPService::executable(QStringLiteral("ffmpeg"));
    const DownloadJob job = benchJob(freshFolder(QStringLiteral("bare")));
    platform::ProcessOptions options;
    options.program = tool;
    options.arguments =
        YTDLPService::downloadArguments(job, ffmpeg, false, {}, YTDLPService::javascriptRuntimeArguments(tool));
    options.environment = YTDLPService::toolEnvironment().toStringList();
    // One read then drains both streams, and neither can fill its pipe unread.
    options.mergeStderrIntoStdout = true;
    Run run;
    // The counters add up over the whole process, including the ffmpeg run in main and earlier
    // rounds, so each run subtracts its own starting values.
    const double children = cpuSeconds(RUSAGE_CHILDREN);
    const double self = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    auto process = platform::ProcessHandle::create(options);
    process->start();
    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    process->readAll();
    const platform::ProcessExit exit = process->waitForExit();
    run.wall = timer.nsecsElapsed() / 1e9;
    // Must follow waitForExit, since a child not yet waited for is missing from this counter.
    run.ytdlpCpu = cpuSeconds(RUSAGE_CHILDREN) - children;
    run.selfCpu = cpuSeconds(RUSAGE_SELF) - self;
    run.ok = !exit.crashed && exit.code == 0;
    return run;
}

Run appRun()
{
    const DownloadJob job = benchJob(freshFolder(QStringLiteral("app")));
    Run run;
    QEventLoop loop;
    int progressCalls = 0;
    const double children = cpuSeconds(RUSAGE_CHILDREN);
    const double self = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    // Each progress report is folded into this copy, so the cost of updating a job counts towards
    // selfCpu.
    DownloadJob folded = job;
    // The callbacks refer to locals of this function, which stay alive because exec below returns
    // only after the result callback quits the loop. That callback quits on failure too, so a
    // failed download does not hang the benchmark.
    YTDLPService::start(
        job, std::make_shared<DownloadTaskControl>(), &loop, [](const auto&) {},
        [&](const DownloadProgress& p) {
            ++progressCalls;
            folded.recordDownload(p);
        },
        [](int) {},
        [&](const DownloadResult& result) {
            run.ok = result.succeeded();
            if (!run.ok)
                std::cerr << "download failed: " << result.errorDescription().toStdString() << "\n";
            loop.quit();
        });
    loop.exec();
    run.wall = timer.nsecsElapsed() / 1e9;
    // Children: yt-dlp and the ffprobe check of the finished file.
    run.ytdlpCpu = cpuSeconds(RUSAGE_CHILDREN) - children;
    run.selfCpu = cpuSeconds(RUSAGE_SELF) - self;
    return run;
}

void BM_DownloadSideBySide(benchmark::State& state)
{
    // Warm up: the first run asks yt-dlp for its options and fills the page cache.
    bareRun();
    double bareWall = 0, appWall = 0, ytdlpCpu = 0, appCpu = 0;
    std::vector<double> ratios;
    int round = 0;
    for (auto _ : state) {
        // Alternate which one goes first, so drift in the machine's load does not favour either.
        Run bare, app;
        // Rounds 0, 2, 4 and 6 start with the bare run, rounds 1, 3 and 5 with the application.
        if (round++ % 2 == 0) {
            bare = bareRun();
            app = appRun();
        } else {
            app = appRun();
            bare = bareRun();
        }
        // A failed run may end early, and its short time would distort the averages, so one
        // failure ends the whole benchmark before any counter is set.
        if (!bare.ok || !app.ok) {
            state.SkipWithError("a download failed");
            return;
        }
        bareWall += bare.wall;
        appWall += app.wall;
        // Both CPU totals come from the application's runs; the CPU time of the bare runs is not
        // reported.
        ytdlpCpu += app.ytdlpCpu;
        appCpu += app.selfCpu;
        ratios.push_back(app.wall / bare.wall);
        // With UseManualTime this is the time the library reports, so the bare run of the pair
        // stays out of it.
        state.SetIterationTime(app.wall);
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_wall_s"] = bareWall / n;
    state.counters["app_wall_s"] = appWall / n;
    // With seven rounds this is index 3 of the sorted ratios, the middle one. Each ratio pairs two
    // neighbouring runs, and one slow round hardly moves the median.
    state.counters["wall_ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ytdlp_cpu_s"] = ytdlpCpu / n;
    state.counters["app_cpu_s"] = appCpu / n;
    // A ratio of totals, so the round count cancels out: 0.3 s against 6 s gives 5.
    state.counters["app_cpu_pct_of_ytdlp"] = 100.0 * appCpu / ytdlpCpu;
}
BENCHMARK(BM_DownloadSideBySide)->UseManualTime()->Iterations(7)->Unit(benchmark::kSecond);

// The flush is needed because standard output is a pipe here and therefore buffered; without it
// the parent would wait in vain for the address. At end of input fread returns 0 and the loop
// ends.
int serve(const QString& file)
{
    vantle::test::LoopbackHttpServer server;
    server.addFile(QStringLiteral("/big.mkv"), file);
    std::printf("%s\n", qPrintable(server.url(QStringLiteral("/big.mkv"))));
    std::fflush(stdout);
    // Serve until the parent closes our standard input.
    char buffer[64];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested first, so that the child process only serves and never makes a sample or starts a
    // server of its own.
    if (argc == 3 && QByteArray(argv[1]) == "--serve")
        return serve(QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    // Declared before the server process, so the folder is deleted after that object is gone.
    QTemporaryDir work;
    g_work = work.path();
    const QString big = g_work + QStringLiteral("/big.mkv");
    // About 200 MB of raw video that ffprobe can read: 640x360 yuv420p at 25 fps for 23 s.
    const int made = QProcess::execute(QStringLiteral("ffmpeg"),
                                       {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "23",
                                        "-c:v", "rawvideo", "-pix_fmt", "yuv420p", big});
    if (made != 0) {
        std::cerr << "cannot make the sample file\n";
        return 1;
    }
    // A yuv420p frame takes 640 × 360 × 1.5 = 345,600 bytes, and 25 × 23 = 575 frames make
    // 198,720,000 bytes, plus the container's overhead.
    std::cerr << "sample: " << QFileInfo(big).size() << " bytes\n";

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), big});
    if (!server.waitForStarted() || !server.waitForReadyRead(30000)) {
        std::cerr << "server did not start\n";
        return 1;
    }
    // Trimmed because serve ends the address with a newline.
    g_url = QString::fromUtf8(server.readLine()).trimmed();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // Closing the pipe gives the child end of input, which makes serve return; the wait lets it
    // exit by itself.
    server.closeWriteChannel();
    server.waitForFinished(10000);
    return 0;
}
