// How long one search of an hour-long transcript takes: about 9000 words in 1200 lines, mostly ASCII with
// some accented words. The page runs it at every refresh of its transcript card and at every step.
#include "transcript/TranscriptSearch.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

QString hourLongTranscript()
{
    const QStringList words = {QStringLiteral("the"),   QStringLiteral("caf\u00e9"),  QStringLiteral("captions"),
                               QStringLiteral("today"), QStringLiteral("na\u00efve"), QStringLiteral("search"),
                               QStringLiteral("and"),   QStringLiteral("Text"),       QStringLiteral("\u00fcber")};
    QStringList lines;
    int next = 0;
    for (int line = 0; line < 1200; ++line) {
        QStringList row;
        for (int w = 0; w < 7 + line % 3; ++w)
            row << words[(next++ * 7) % words.size()];
        lines << row.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

void searchQuery(benchmark::State& state, const QString& query)
{
    const QString text = hourLongTranscript();
    qsizetype found = 0;
    for (auto _ : state) {
        found = TranscriptSearch::ranges(text, query).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
    state.counters["chars"] = double(text.size());
}

// A new transcript every time: the text is folded again.
void BM_SearchNewTranscript(benchmark::State& state)
{
    const QString first = hourLongTranscript();
    const QString second = first + QStringLiteral(" end");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(TranscriptSearch::ranges(flip ? first : second, QStringLiteral("the")).size());
    }
}

void BM_SearchCommonWord(benchmark::State& state)
{
    searchQuery(state, QStringLiteral("the"));
}
void BM_SearchAccentedWord(benchmark::State& state)
{
    searchQuery(state, QStringLiteral("CAFE"));
}
void BM_SearchNoHit(benchmark::State& state)
{
    searchQuery(state, QStringLiteral("nowhere to be found"));
}

} // namespace

BENCHMARK(BM_SearchNewTranscript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAccentedWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
