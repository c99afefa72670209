// The converter's two main roads against the bare ffmpeg command doing the same work, measured side by
// side in each iteration (alternating which goes first, so the page cache favours neither):
//
//   CopyRoad:     a large H.264/AAC MP4 to mkvOriginal (stream copy) vs
//                 ffmpeg -i IN -map 0:v:0 -map 0:a:0? -c copy OUT
//   ReencodeRoad: an HEVC MKV to mp4H264 (software H.264, no hardware on this computer) vs ffmpeg with
//                 the very arguments the converter builds.
//
// Counters: app_s and bare_s (mean wall seconds), ratio = app_s / bare_s.
// Input sizes are parameters (environment):
//   VANTLE_BENCH_COPY_MB        size of the copy-road input in MB (default 500)
//   VANTLE_BENCH_HEVC_SECONDS   length of the 1280x720 HEVC input in seconds (default 20)
//   VANTLE_BENCH_DIR            where inputs are made and kept (default: <temp>/vantle-converter-bench)
//   VANTLE_BENCH_ITERATIONS     side-by-side pairs per road (default 4; more on a busy machine)
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionCommand.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/ffmpeg/HardwareEncoder.h"
#include "platform/ProcessHandle.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QString benchFolder()
{
    QString folder = qEnvironmentVariable("VANTLE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("vantle-converter-bench"));
    QDir().mkpath(folder);
    return folder;
}

QString ffmpeg()
{
    const auto path = YTDLPService::executable(QStringLiteral("ffmpeg"));
    if (!path)
        throw std::runtime_error("ffmpeg not found");
    return *path;
}

void runFFmpeg(const QStringList& arguments)
{
    platform::ProcessOptions options;
    options.program = ffmpeg();
    options.arguments = arguments;
    options.mergeStderrIntoStdout = true;
    auto process = platform::ProcessHandle::create(options);
    process->start();
    const auto output = process->readAll();
    const auto exit = process->waitForExit();
    if (exit.crashed || exit.code != 0)
        throw std::runtime_error("ffmpeg failed: " + output.first.toStdString());
}

// A noisy 1280x720 H.264/AAC MP4 of about the given size: noise keeps the bit rate high, so the file is
// made in a fraction of its playing time.
QString copyInput(int megabytes)
{
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("copy-%1MB.mp4").arg(megabytes));
    if (QFileInfo::exists(path))
        return path;
    const int seconds = std::max(2, megabytes * 8 / 60); // about 60 Mbit/s
    const QString temporary = path + QStringLiteral(".part.mp4");
    std::fprintf(stderr, "making %s (%d s) …\n", qPrintable(path), seconds);
    runFFmpeg({"-y",        "-nostdin",
               "-loglevel", "error",
               "-f",        "lavfi",
               "-i",        QStringLiteral("testsrc2=s=1280x720:r=30:d=%1,noise=alls=30:allf=t").arg(seconds),
               "-f",        "lavfi",
               "-i",        QStringLiteral("sine=f=440:d=%1:sample_rate=48000").arg(seconds),
               "-c:v",      "libx264",
               "-preset",   "ultrafast",
               "-b:v",      "60M",
               "-maxrate",  "60M",
               "-bufsize",  "60M",
               "-pix_fmt",  "yuv420p",
               "-c:a",      "aac",
               "-shortest", temporary});
    QFile::rename(temporary, path);
    return path;
}

QString hevcInput(int seconds)
{
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("hevc-%1s.mkv").arg(seconds));
    if (QFileInfo::exists(path))
        return path;
    const QString temporary = path + QStringLiteral(".part.mkv");
    std::fprintf(stderr, "making %s …\n", qPrintable(path));
    runFFmpeg({"-y",           "-nostdin",
               "-loglevel",    "error",
               "-f",           "lavfi",
               "-i",           QStringLiteral("testsrc2=s=1280x720:r=30:d=%1").arg(seconds),
               "-f",           "lavfi",
               "-i",           QStringLiteral("sine=f=440:d=%1:sample_rate=48000").arg(seconds),
               "-c:v",         "libx265",
               "-preset",      "ultrafast",
               "-x265-params", "log-level=error",
               "-pix_fmt",     "yuv420p",
               "-c:a",         "aac",
               temporary});
    QFile::rename(temporary, path);
    return path;
}

// One conversion through the service, waited for on this (the main) thread. Returns the output path.
QString convertWithApp(const QString& source, ConversionPreset preset, const QString& destination)
{
    std::optional<ConversionResult> result;
    QObject receiver;
    ConversionService::convert(source, preset, destination, &receiver, {}, {},
                               [&](const ConversionResult& r) { result = r; });
    while (!result) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!result)
            QThread::usleep(500);
    }
    if (!result->succeeded())
        throw std::runtime_error(result->errorDescription().toStdString());
    return *result->file;
}

struct SideBySide {
    double app = 0;
    double bare = 0;
    int count = 0;
};

template <typename App, typename Bare> void measure(benchmark::State& state, App app, Bare bare)
{
    SideBySide totals;
    for (auto _ : state) {
        QElapsedTimer timer;
        double appSeconds = 0;
        double bareSeconds = 0;
        const bool appFirst = totals.count % 2 == 0;
        for (int pass = 0; pass < 2; ++pass) {
            timer.start();
            if ((pass == 0) == appFirst) {
                app();
                appSeconds = timer.nsecsElapsed() / 1e9;
            } else {
                bare();
                bareSeconds = timer.nsecsElapsed() / 1e9;
            }
        }
        state.SetIterationTime(appSeconds + bareSeconds);
        totals.app += appSeconds;
        totals.bare += bareSeconds;
        ++totals.count;
    }
    state.counters["app_s"] = totals.app / totals.count;
    state.counters["bare_s"] = totals.bare / totals.count;
    state.counters["ratio"] = totals.app / totals.bare;
}

void BM_CopyRoad(benchmark::State& state)
{
    const QString source = copyInput(envInt("VANTLE_BENCH_COPY_MB", 500));
    const QString outFolder = QDir(benchFolder()).filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    const QString bareOutput = QDir(outFolder).filePath(QStringLiteral("bare-copy.mkv"));
    state.counters["input_MB"] = double(QFileInfo(source).size()) / 1e6;
    measure(
        state, [&] { QFile::remove(convertWithApp(source, ConversionPreset::mkvOriginal, outFolder)); },
        [&] {
            runFFmpeg({"-y", "-nostdin", "-loglevel", "error", "-i", source, "-map", "0:v:0", "-map", "0:a:0?", "-c",
                       "copy", bareOutput});
            QFile::remove(bareOutput);
        });
}

void BM_ReencodeRoad(benchmark::State& state)
{
    const QString source = hevcInput(envInt("VANTLE_BENCH_HEVC_SECONDS", 20));
    const QString outFolder = QDir(benchFolder()).filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    const QString bareOutput = QDir(outFolder).filePath(QStringLiteral("bare-reencode.mp4"));
    // The converter's own argument list for this source, written to another file.
    const ConversionMediaInfo info = ConversionService::inspect(source);
    const QStringList arguments = ConversionService::ffmpegArguments(source, info, ConversionPreset::mp4H264,
                                                                     VideoStrategy::softwareH264, bareOutput);
    state.counters["input_MB"] = double(QFileInfo(source).size()) / 1e6;
    measure(
        state, [&] { QFile::remove(convertWithApp(source, ConversionPreset::mp4H264, outFolder)); },
        [&] {
            runFFmpeg(arguments);
            QFile::remove(bareOutput);
        });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The bare command encodes in software; so must the converter, whatever hardware this computer has.
    HardwareEncoder::overrideProfileForTesting(std::nullopt);
    const int iterations = envInt("VANTLE_BENCH_ITERATIONS", 4);
    benchmark::RegisterBenchmark("BM_CopyRoad", BM_CopyRoad)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_ReencodeRoad", BM_ReencodeRoad)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
