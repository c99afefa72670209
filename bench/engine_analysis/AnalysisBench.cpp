// Link analysis benchmarks.
//
//   BM_VideoInfoFromObject   videoInfo() on a parsed YouTube-sized answer (300 formats, ~1 MB of JSON)
//   BM_ParseAndVideoInfo     the same including the JSON parse
//   BM_InspectVersusBareRun  inspect() of a loopback DASH link against the bare yt-dlp run with the same
//                            arguments, alternating in one process; counter "ratio" = inspect / bare
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "engine/common/ToolLookup.h"
#include "engine/ytdlp/LinkAnalysis.h"
#include "platform/ProcessHandle.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

// A YouTube-like answer: long signed URLs, request headers and fragments per format, ~150 caption languages.
QByteArray bigAnswer()
{
    // Built on the first call and kept, so later calls only share the bytes. Both parsing
    // benchmarks call it before their timed loops, which keeps the building out of their figures.
    static const QByteArray json = [] {
        const QString codes[] = {QStringLiteral("avc1.640028"), QStringLiteral("vp09.00.40.08"),
                                 QStringLiteral("av01.0.08M.08"), QStringLiteral("avc1.4d401f")};
        const int heights[] = {144, 240, 360, 480, 720, 1080, 1440, 2160};
        QJsonArray formats;
        // The padding gives the answer its weight: 300 formats of 1600 characters are about 0.5
        // MB, their fragment URLs add 0.24 MB and the caption URLs 0.16 MB.
        const QString longUrl =
            QStringLiteral("https://rr3---sn-abc.googlevideo.com/videoplayback?expire=1700000000&") +
            QString(1600, QLatin1Char('x'));
        for (int i = 0; i < 300; ++i) {
            QJsonObject f;
            // Every fifth format is audio only, which makes 60 audio and 240 video formats; none
            // carries both, as the codec fields below say "none" for the other kind.
            const bool audio = i % 5 == 0;
            f[QStringLiteral("format_id")] = QString::number(100 + i);
            f[QStringLiteral("url")] = longUrl;
            f[QStringLiteral("protocol")] = QStringLiteral("https");
            f[QStringLiteral("http_headers")] =
                QJsonObject{{QStringLiteral("User-Agent"), QString(120, QLatin1Char('u'))},
                            {QStringLiteral("Accept"), QStringLiteral("*/*")}};
            QJsonArray fragments;
            for (int k = 0; k < 4; ++k)
                fragments.append(QJsonObject{{QStringLiteral("url"), QString(200, QLatin1Char('f'))},
                                             {QStringLiteral("duration"), 5.0}});
            f[QStringLiteral("fragments")] = fragments;
            if (audio) {
                f[QStringLiteral("vcodec")] = QStringLiteral("none");
                // i is a multiple of 5 here, so i % 10 is 0 or 5: format 105 is opus in webm,
                // format 110 is mp4a in m4a.
                f[QStringLiteral("acodec")] = i % 10 ? QStringLiteral("opus") : QStringLiteral("mp4a.40.2");
                f[QStringLiteral("ext")] = i % 10 ? QStringLiteral("webm") : QStringLiteral("m4a");
                f[QStringLiteral("abr")] = 48.0 + i;
            } else {
                f[QStringLiteral("vcodec")] = codes[i % 4];
                f[QStringLiteral("acodec")] = QStringLiteral("none");
                // Index 1 of codes is the vp09 entry, the one that goes into webm; a reordered
                // codes array needs this test changed too.
                f[QStringLiteral("ext")] = i % 4 == 1 ? QStringLiteral("webm") : QStringLiteral("mp4");
                // 8 is a multiple of 4, so a height always meets the same codec: i % 8 of 1 and 5
                // gives 240 and 1080, both with vp09.
                f[QStringLiteral("height")] = heights[i % 8];
                // Integer arithmetic from left to right: 1080 gives 1920, while 480 gives 853,
                // rounded down.
                f[QStringLiteral("width")] = heights[i % 8] * 16 / 9;
                f[QStringLiteral("fps")] = i % 3 ? 30 : 60;
                f[QStringLiteral("tbr")] = 100.0 + i * 13.7;
                // Only odd formats state a size, so the answer mixes formats with and without one.
                if (i % 2)
                    f[QStringLiteral("filesize")] = 1000000 + i * 4000;
            }
            formats.append(f);
        }
        QJsonObject captions;
        // 150 languages with six file types each make 900 caption entries.
        for (int c = 0; c < 150; ++c) {
            QJsonArray entries;
            for (const char* ext : {"json3", "srv1", "srv2", "srv3", "ttml", "vtt"})
                entries.append(QJsonObject{{QStringLiteral("ext"), QLatin1String(ext)},
                                           {QStringLiteral("url"), QString(180, QLatin1Char('c'))},
                                           {QStringLiteral("name"), QStringLiteral("Language %1").arg(c)}});
            captions[QStringLiteral("l%1").arg(c)] = entries;
        }
        QJsonObject root{{QStringLiteral("title"), QStringLiteral("Benchmark video")},
                         {QStringLiteral("extractor_key"), QStringLiteral("Youtube")},
                         {QStringLiteral("duration"), 600},
                         {QStringLiteral("thumbnail"), QStringLiteral("https://i.ytimg.com/vi/x/maxresdefault.jpg")},
                         {QStringLiteral("formats"), formats},
                         {QStringLiteral("automatic_captions"), captions},
                         {QStringLiteral("subtitles"),
                          QJsonObject{{QStringLiteral("en"),
                                       QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("English")}}}}}}};
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    }();
    return json;
}

const QUrl kLink(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));

void BM_VideoInfoFromObject(benchmark::State& state)
{
    // Parsed once before the loop, so the time is that of videoInfo() alone; the gap to
    // BM_ParseAndVideoInfo is the cost of the parse.
    const QJsonObject object = QJsonDocument::fromJson(bigAnswer()).object();
    for (auto _ : state) {
        VideoInfo info = YTDLPService::videoInfo(object, kLink);
        benchmark::DoNotOptimize(info);
    }
    state.counters["json_bytes"] = double(bigAnswer().size());
    // Written by hand: it has to follow the number of formats that bigAnswer() makes.
    state.counters["formats"] = 300;
}
BENCHMARK(BM_VideoInfoFromObject)->Unit(benchmark::kMillisecond);

void BM_ParseAndVideoInfo(benchmark::State& state)
{
    const QByteArray json = bigAnswer();
    for (auto _ : state) {
        // The parsed document is a temporary, so freeing it is timed along with the parse.
        VideoInfo info = YTDLPService::videoInfo(QJsonDocument::fromJson(json).object(), kLink);
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_ParseAndVideoInfo)->Unit(benchmark::kMillisecond);

void BM_InspectVersusBareRun(benchmark::State& state)
{
    // Declared first and kept to the end of the function, because both kinds of run fetch their
    // link from it.
    vantle::test::LoopbackHttpServer server;
    const vantle::test::MediaFixtures::Urls urls = vantle::test::MediaFixtures::serveAll(server);
    const QUrl link(urls.dash);
    const QString ytdlp = YTDLPService::executable(QStringLiteral("yt-dlp")).value_or(QString());
    if (ytdlp.isEmpty()) {
        // Returning before the loop marks this benchmark as failed and lets the others run.
        state.SkipWithError("yt-dlp not found");
        return;
    }
    auto bare = [&] {
        platform::ProcessOptions options;
        options.program = ytdlp;
        // The arguments and the environment come from the service itself, so the bare run follows
        // when the analysis arguments change.
        options.arguments = YTDLPService::analysisArguments(link, {}, {}, false);
        options.environment = YTDLPService::toolEnvironment().toStringList();
        const auto output = platform::runToCompletion(platform::ProcessHandle::create(options));
        benchmark::DoNotOptimize(output.standardOutput.size());
    };
    // Warm the caches (Python bytecode, fixture files) once.
    bare();
    YTDLPService::inspect(link);

    double bareSeconds = 0;
    double inspectSeconds = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        // Each iteration holds one run of both kinds, so a slow spell of the computer weighs on
        // both. The library's own time for an iteration is therefore the sum of the two; the
        // counters tell them apart.
        timer.start();
        bare();
        bareSeconds += double(timer.nsecsElapsed()) / 1e9;
        timer.start();
        VideoInfo info = YTDLPService::inspect(link);
        inspectSeconds += double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(info);
    }
    const double n = double(state.iterations());
    state.counters["bare_s"] = bareSeconds / n;
    state.counters["inspect_s"] = inspectSeconds / n;
    // A ratio of totals, in which the number of iterations cancels out: 12 s bare and 12.6 s
    // through inspect() over 12 iterations give 1.0, 1.05 and a ratio of 1.05.
    state.counters["ratio"] = inspectSeconds / bareSeconds;
}
// With a fixed count the library calls the function once per repetition; otherwise it would call
// it again and again to find a count, starting the server and warming up each time.
BENCHMARK(BM_InspectVersusBareRun)->Unit(benchmark::kSecond)->Iterations(12);

} // namespace

int main(int argc, char** argv)
{
    // Made before any benchmark runs, since Qt's event handling relies on an application object.
    QCoreApplication app(argc, argv);
    // Turns off the analysis category's info messages, so that writing them neither adds to the
    // measured time nor breaks up the results table.
    QLoggingCategory::setFilterRules(QStringLiteral("com.local.Vantle.Analysis.info=false"));
    // Takes the library's own --benchmark_ options out of argc and argv, for example a filter that
    // selects one benchmark.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
