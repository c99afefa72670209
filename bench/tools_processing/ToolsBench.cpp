// The video tools measured against what the user asked for and against the bare ffmpeg:
//
//   CompressToTarget/<clip>: one compression to a target size in two passes and one in one pass, on a
//                 quiet (little detail), a noisy and a portrait clip. Counters two_pass_ratio and
//                 one_pass_ratio = output size / target. The target is a cap: two passes should land
//                 within 0.97 … 1.01.
//   TrimRoad:     the trim tool (probes, private folder, checks, naming) vs ffmpeg running the very
//                 argument list the tool builds, side by side, alternating which goes first. Counters
//                 app_s, bare_s and ratio = app_s / bare_s.
//
// Parameters (environment):
//   VANTLE_BENCH_DIR         where inputs are made and kept (default: <temp>/vantle-tools-bench)
//   VANTLE_BENCH_SECONDS     length of the clips in seconds (default 20)
//   VANTLE_BENCH_ITERATIONS  side-by-side pairs of the trim road (default 4)
#include "engine/common/ToolLookup.h"
#include "engine/ffmpeg/ConversionService.h"
#include "engine/ffmpeg/HardwareEncoder.h"
#include "platform/ProcessHandle.h"
#include "tools/VideoToolCommand.h"
#include "tools/VideoToolsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cmath>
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
        folder = QDir::temp().filePath(QStringLiteral("vantle-tools-bench"));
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

// A clip made once and kept: the picture source (with %1 for its length), and a near-lossless H.264 encode (a large
// file, so that any sensible target lies well below it), with a tone.
QString clip(const QString& name, const QString& picture)
{
    const int seconds = envInt("VANTLE_BENCH_SECONDS", 20);
    const QString path = QDir(benchFolder()).filePath(QStringLiteral("%1-%2s.mp4").arg(name).arg(seconds));
    if (QFileInfo::exists(path))
        return path;
    const QString temporary = path + QStringLiteral(".part.mp4");
    runFFmpeg({"-y",   "-nostdin", "-loglevel", "error",
               "-f",   "lavfi",    "-i",        QString(picture).arg(seconds),
               "-f",   "lavfi",    "-i",        QStringLiteral("sine=f=440:d=%1").arg(seconds),
               "-c:v", "libx264",  "-preset",   "ultrafast",
               "-crf", "8",        "-pix_fmt",  "yuv420p",
               "-c:a", "aac",      "-shortest", temporary});
    QFile::rename(temporary, path);
    return path;
}

QString quietClip()
{
    return clip(QStringLiteral("quiet"), QStringLiteral("testsrc2=s=640x360:r=25:d=%1"));
}

QString noisyClip()
{
    return clip(QStringLiteral("noisy"), QStringLiteral("testsrc2=s=640x360:r=25:d=%1,noise=alls=30:allf=t"));
}

QString portraitClip()
{
    return clip(QStringLiteral("portrait"), QStringLiteral("testsrc2=s=360x640:r=25:d=%1,noise=alls=15:allf=t"));
}

// One run through the service, waited for on this (the main) thread's event loop, which sleeps until the
// result arrives (a polling loop would take a core from ffmpeg). Returns the outputs.
QStringList runTool(const VideoToolRequest& request)
{
    std::optional<VideoToolResult> result;
    QObject receiver;
    QEventLoop loop;
    VideoToolsService::run(request, &receiver, {}, {}, [&](const VideoToolResult& r) {
        result = r;
        loop.quit();
    });
    loop.exec();
    if (!result->succeeded())
        throw std::runtime_error(result->message().toStdString());
    return result->files;
}

double compressedRatio(const QString& source, double targetMegabytes, bool twoPass)
{
    VideoToolRequest request;
    request.tool = VideoTool::compress;
    request.inputs = {source};
    request.destination = QDir(benchFolder()).filePath(QStringLiteral("out"));
    request.compression.sourceExtension = QFileInfo(source).suffix();
    request.compression.usesTargetSize = true;
    request.compression.accurateSize = twoPass;
    request.compression.targetMegabytes = targetMegabytes;
    request.compression.audio = CompressionAudio::compress;
    const QString output = runTool(request).value(0);
    const double ratio = double(QFileInfo(output).size()) / (targetMegabytes * 1e6);
    QFile::remove(output);
    return ratio;
}

void BM_CompressToTarget(benchmark::State& state, QString (*makeClip)())
{
    const QString source = makeClip();
    const double sourceMegabytes = double(QFileInfo(source).size()) / 1e6;
    // What a user would ask of such a clip: about 1.5 Mbit/s of video beside 96 kbit/s of audio.
    const double seconds = ConversionService::inspect(source).duration.value_or(1);
    const double target = std::max(1.0, std::round((1500000.0 + 96000) * 1.02 * seconds / 8 / 1e5) / 10);
    double twoPass = 0;
    double onePass = 0;
    for (auto _ : state) {
        twoPass = compressedRatio(source, target, true);
        onePass = compressedRatio(source, target, false);
    }
    state.counters["source_MB"] = sourceMegabytes;
    state.counters["target_MB"] = target;
    state.counters["two_pass_ratio"] = twoPass;
    state.counters["one_pass_ratio"] = onePass;
}

void BM_TrimRoad(benchmark::State& state)
{
    const QString source = noisyClip();
    const int seconds = envInt("VANTLE_BENCH_SECONDS", 20);
    const QString outFolder = QDir(benchFolder()).filePath(QStringLiteral("out"));
    QDir().mkpath(outFolder);
    const QString bareOutput = QDir(outFolder).filePath(QStringLiteral("bare-trim.mp4"));

    VideoToolRequest request;
    request.tool = VideoTool::trimSplit;
    request.inputs = {source};
    request.destination = outFolder;
    request.start = 1;
    request.end = seconds - 1;
    VideoToolContext context;
    context.request = request;
    context.infos = {ConversionService::inspect(source)};
    context.temporaryFolder = outFolder;
    QStringList bare = VideoToolCommands::build(context).mainRun;
    bare.last() = bareOutput;

    double app = 0;
    double bareTotal = 0;
    int count = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        double appSeconds = 0;
        double bareSeconds = 0;
        const bool appFirst = count % 2 == 0;
        for (int pass = 0; pass < 2; ++pass) {
            timer.start();
            if ((pass == 0) == appFirst) {
                QFile::remove(runTool(request).value(0));
                appSeconds = timer.nsecsElapsed() / 1e9;
            } else {
                runFFmpeg(bare);
                QFile::remove(bareOutput);
                bareSeconds = timer.nsecsElapsed() / 1e9;
            }
        }
        state.SetIterationTime(appSeconds + bareSeconds);
        app += appSeconds;
        bareTotal += bareSeconds;
        ++count;
    }
    state.counters["app_s"] = app / count;
    state.counters["bare_s"] = bareTotal / count;
    state.counters["ratio"] = app / bareTotal;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Software encoders only, whatever hardware this computer has: the accuracy is the encoder's.
    HardwareEncoder::overrideProfileForTesting(std::nullopt);
    benchmark::RegisterBenchmark("BM_CompressToTarget/quiet", BM_CompressToTarget, &quietClip)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_CompressToTarget/noisy", BM_CompressToTarget, &noisyClip)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_CompressToTarget/portrait", BM_CompressToTarget, &portraitClip)
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_TrimRoad", BM_TrimRoad)
        ->UseManualTime()
        ->Iterations(envInt("VANTLE_BENCH_ITERATIONS", 4))
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
