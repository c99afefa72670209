// Throughput of the download output handling: decoding, splitting into fields, the part key, the size
// limit and the fold into the job, in memory and through a real pipe from a child process.
#include "engine/ytdlp/DownloadJob.h"
#include "engine/ytdlp/ProgressLines.h"
#include "platform/ProcessHandle.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

DownloadJob benchJob()
{
    return DownloadJob({.url = QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")),
                        .formatSelector = QStringLiteral("137+140"),
                        .outputExtension = QStringLiteral("mp4"),
                        .expectedParts = 2,
                        .exactFirstPartBytes = 150'000'000,
                        .exactSecondPartBytes = 4'000'000,
                        .videoFormatID = QStringLiteral("137"),
                        .audioFormatID = QStringLiteral("140"),
                        .destination = QStringLiteral("/home/user/Videos"),
                        .maximumSourceBytes = 1'000'000'000});
}

// A realistic mix: progress lines of both parts (about 150 bytes each), a few tool lines.
QList<QByteArray> sampleLines(int count)
{
    QList<QByteArray> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool audio = i % 10 == 9;
        if (i % 500 == 499) {
            lines << QByteArray("[download] Destination: /home/user/Videos/Some Title [dQw4w9WgXcQ].f137.mp4");
            continue;
        }
        lines << QByteArray("PROGRESS|") + (audio ? "140" : "137") + '|' + QByteArray::number(i * 1000LL) + '|' +
                     (audio ? "4000000" : "150000000") + "|NA|" + QByteArray::number(1234567.89 + i, 'f', 3) +
                     "|downloading|/home/user/Videos/Some Title \xc3\xa9t\xc3\xa9 [dQw4w9WgXcQ] [1080p-v137-a140].f" +
                     (audio ? "140.m4a.part" : "137.mp4.part");
    }
    return lines;
}

void BM_ParseProgress(benchmark::State& state)
{
    const QString line = QString::fromUtf8(sampleLines(1).first());
    for (auto _ : state)
        benchmark::DoNotOptimize(YTDLPService::parseProgress(line));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseProgress);

// What the worker does per line: decode, parse, part key, size limit.
void BM_HandleLines(benchmark::State& state)
{
    const QList<QByteArray> lines = sampleLines(10'000);
    const DownloadJob job = benchJob();
    for (auto _ : state) {
        YTDLPService::DownloadOutputReader reader(job);
        qint64 reported = 0;
        for (const QByteArray& line : lines) {
            if (reader.handleLine(line).progress)
                ++reported;
        }
        benchmark::DoNotOptimize(reported);
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}
BENCHMARK(BM_HandleLines)->Unit(benchmark::kMillisecond);

// What the queue does with each reported line on the main thread.
void BM_FoldLines(benchmark::State& state)
{
    const DownloadJob job = benchJob();
    QList<DownloadProgress> progress;
    {
        YTDLPService::DownloadOutputReader reader(job);
        for (const QByteArray& line : sampleLines(10'000)) {
            if (auto outcome = reader.handleLine(line); outcome.progress)
                progress << *outcome.progress;
        }
    }
    for (auto _ : state) {
        DownloadJob folded = job;
        for (const DownloadProgress& p : std::as_const(progress))
            folded.recordDownload(p);
        benchmark::DoNotOptimize(folded.transferredBytes());
    }
    state.SetItemsProcessed(state.iterations() * progress.size());
}
BENCHMARK(BM_FoldLines)->Unit(benchmark::kMillisecond);

// End to end through a pipe: a child writes one million lines, the platform reader splits them on raw
// bytes, the download reader handles each.
void BM_LinesThroughPipe(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the sample");
            return;
        }
        const QList<QByteArray> lines = sampleLines(10'000);
        for (int i = 0; i < 100; ++i) {
            for (const QByteArray& line : lines) {
                file.write(line);
                file.write("\n");
            }
        }
    }
    const DownloadJob job = benchJob();
    qint64 handled = 0;
    for (auto _ : state) {
        YTDLPService::DownloadOutputReader reader(job);
        auto process =
            platform::ProcessHandle::create({QStringLiteral("/bin/cat"), {path}, std::nullopt, QString(), true});
        process->start();
        qint64 progressLines = 0;
        process->readLines(
            [&](const QByteArray& line) {
                ++handled;
                if (reader.handleLine(line).progress)
                    ++progressLines;
            },
            nullptr);
        process->waitForExit();
        benchmark::DoNotOptimize(progressLines);
    }
    state.SetItemsProcessed(handled);
    state.SetBytesProcessed(QFileInfo(path).size() * state.iterations());
}
BENCHMARK(BM_LinesThroughPipe)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
