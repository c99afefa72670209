// The editor on real media, with the Qt Multimedia backend (offscreen platform):
//
//   FirstFrameAndStrip: load() of a 60 s 1920 × 1080 H.264 file until its first frame reaches the video
//                sink, then from the end of that load until the first, and until all twelve, timeline
//                images arrive. Two files: the encoder's default key frame distance (250 frames, 8.3 s)
//                and one key frame every 2 s.
//   ClipTiles:   the merge tool's tiles of ten clips (1920 × 1080, 1280 × 720 and portrait, 10 s each),
//                asked for at once, until the first and until all ten arrive.
//   SequencePreview: loadSequence() of three clips (1280 × 720 30 fps, 1280 × 720 25 fps, 720 × 1280
//                30 fps; 30 s, 30 s, 23 s: 83 s) until the sequence's first frame reaches the video sink
//                (first_frame_s) and until it is ready (loaded_s); then, for each join, playback from 1.5 s
//                before it, and the longest wait between two frames on the sink from 0.75 s before the join
//                to 1 s after it (join_stall_max_s: the worst join of all runs).
//                SequencePreview/0 has the player open every clip only when its join comes (a plain
//                setSource), SequencePreview/1 lets it open the next clip ahead, as the application does.
//
// Counters are mean wall seconds. Inputs are made once and kept (EditorBenchInputs.h); 3 iterations per
// measurement by default.
#include "EditorBenchInputs.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"
#include "engine/common/ToolLookup.h"
#include "platform/ProcessHandle.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

using editorbench::makeInput;
using vantle::test::waitIdleUntil;

void FirstFrameAndStrip(benchmark::State& state, const QString& file)
{
    double firstFrame = 0, firstImage = 0, allImages = 0;
    int runs = 0;
    for (auto _ : state) {
        VideoEditorModel editor;
        editor.setPlayerFactory(MultimediaEditorPlayer::factory());
        editor.setMuted(true);
        QElapsedTimer clock;
        clock.start();
        bool framed = false;
        QObject context;
        editor.load(file);
        QObject::connect(MultimediaEditorPlayer::videoSink(editor), &QVideoSink::videoFrameChanged, &context,
                         [&](const QVideoFrame& frame) { framed = framed || frame.isValid(); });
        if (!waitIdleUntil([&] { return framed; }))
            state.SkipWithError("no first frame");
        firstFrame += clock.nsecsElapsed() / 1e9;
        waitIdleUntil([&] { return !editor.isLoading(); });
        QElapsedTimer strip;
        strip.start();
        waitIdleUntil([&] { return !editor.thumbnails().isEmpty(); });
        firstImage += strip.nsecsElapsed() / 1e9;
        waitIdleUntil([&] { return editor.thumbnails().size() == 12; });
        allImages += strip.nsecsElapsed() / 1e9;
        ++runs;
    }
    state.counters["first_frame_s"] = firstFrame / runs;
    state.counters["first_thumbnail_s"] = firstImage / runs;
    state.counters["twelve_thumbnails_s"] = allImages / runs;
}

void ClipTiles(benchmark::State& state)
{
    QStringList clips;
    for (int i = 0; i < 10; ++i) {
        const QString size = i == 9       ? QStringLiteral("720x1280")
                             : i % 2 == 0 ? QStringLiteral("1920x1080")
                                          : QStringLiteral("1280x720");
        clips << makeInput(QStringLiteral("tile%1.mp4").arg(i), QStringLiteral("testsrc2=s=%1:r=30:d=10").arg(size));
    }
    double first = 0, all = 0;
    int runs = 0;
    for (auto _ : state) {
        VideoEditorModel editor;
        QObject context;
        int arrived = 0;
        bool empty = false;
        QElapsedTimer clock;
        clock.start();
        for (const QString& clip : clips)
            editor.thumbnail(clip, &context, [&](const QByteArray& png) {
                ++arrived;
                empty = empty || png.isEmpty();
            });
        if (!waitIdleUntil([&] { return arrived > 0; }))
            state.SkipWithError("no tile");
        first += clock.nsecsElapsed() / 1e9;
        if (!waitIdleUntil([&] { return arrived == clips.size(); }) || empty)
            state.SkipWithError("a tile is missing");
        all += clock.nsecsElapsed() / 1e9;
        ++runs;
    }
    state.counters["first_tile_s"] = first / runs;
    state.counters["ten_tiles_s"] = all / runs;
}

// The backend without opening clips ahead: each join opens the next clip then.
class PlainPlayer : public MultimediaEditorPlayer {
public:
    void preload(const QString&) override {}
};

void SequencePreview(benchmark::State& state)
{
    const bool ahead = state.range(0) != 0;
    const QStringList clips{
        makeInput(QStringLiteral("clip30a.mp4"), QStringLiteral("testsrc2=s=1280x720:r=30:d=30")),
        makeInput(QStringLiteral("clip30b.mp4"), QStringLiteral("testsrc=s=1280x720:r=25:d=30")),
        makeInput(QStringLiteral("clip23.mp4"), QStringLiteral("testsrc2=s=720x1280:r=30:d=23")),
    };
    double firstFrame = 0, loaded = 0, worstJoin = 0;
    int runs = 0;
    for (auto _ : state) {
        VideoEditorModel editor;
        if (ahead)
            editor.setPlayerFactory(MultimediaEditorPlayer::factory());
        else
            editor.setPlayerFactory([] { return std::make_unique<PlainPlayer>(); });
        editor.setMuted(true);
        QElapsedTimer clock;
        QList<qint64> frames; // arrival of each frame on the sink, in ns since the click
        QObject context;
        // The sink comes with the player, which is made when the sequence first needs it.
        QObject::connect(&editor, &VideoEditorModel::playerChanged, &context, [&] {
            QObject::connect(MultimediaEditorPlayer::videoSink(editor), &QVideoSink::videoFrameChanged, &context,
                             [&](const QVideoFrame& frame) {
                                 if (frame.isValid())
                                     frames << clock.nsecsElapsed();
                             });
        });
        clock.start();
        editor.loadSequence(clips);
        if (!waitIdleUntil([&] { return !frames.isEmpty(); }))
            state.SkipWithError("no first frame");
        firstFrame += frames.value(0) / 1e9;
        if (!waitIdleUntil([&] { return !editor.isLoading(); }) || !editor.isSequence())
            state.SkipWithError(editor.previewError().toStdString().c_str());
        loaded += clock.nsecsElapsed() / 1e9;
        const QList<double> starts = editor.sequenceStarts();
        for (qsizetype join = 1; join < starts.size(); ++join) {
            editor.pause();
            editor.seek(starts[join] - 1.5, true);
            // Timed once playback runs, from 0.75 s before the join.
            waitIdleUntil([&] { return editor.time() >= starts[join] - 0.75; }, 60000);
            const qsizetype from = frames.size();
            if (!waitIdleUntil([&] { return editor.time() >= starts[join] + 1.0; }, 60000))
                state.SkipWithError("playback did not cross the join");
            for (qsizetype i = from + 1; i < frames.size(); ++i)
                worstJoin = std::max(worstJoin, (frames[i] - frames[i - 1]) / 1e9);
        }
        editor.pause();
        ++runs;
    }
    state.counters["first_frame_s"] = firstFrame / runs;
    state.counters["loaded_s"] = loaded / runs;
    state.counters["join_stall_max_s"] = worstJoin;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the application does from its start: the backend is ready before the first file loads.
    playerbackend::prepare();
    waitIdleUntil(playerbackend::isReady);
    const QString keyFrames8s = makeInput(QStringLiteral("hd60.mp4"), QStringLiteral("testsrc2=s=1920x1080:r=30:d=60"));
    const QString keyFrames2s =
        makeInput(QStringLiteral("hd60-g60.mp4"), QStringLiteral("testsrc2=s=1920x1080:r=30:d=60"),
                  {QStringLiteral("-g"), QStringLiteral("60")});
    benchmark::RegisterBenchmark("FirstFrameAndStrip/keyframes_8s", FirstFrameAndStrip, keyFrames8s)
        ->Iterations(editorbench::iterations(3))
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("FirstFrameAndStrip/keyframes_2s", FirstFrameAndStrip, keyFrames2s)
        ->Iterations(editorbench::iterations(3))
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ClipTiles", ClipTiles)
        ->Iterations(editorbench::iterations(3))
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("SequencePreview", SequencePreview)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(editorbench::iterations(3))
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
