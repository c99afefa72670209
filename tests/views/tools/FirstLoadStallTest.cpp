// A fresh process, prepared as main() prepares the application, opens its first file in the editor right
// after its window shows, while the player's backend is still being made ready: the window keeps answering.
// A 50 ms timer on the main thread stands for the window's event loop; its largest gap from the load until
// the first frame has shown and the file has played a second must stay well under what starting GStreamer
// on the main thread takes. The test starts this same program again as that process, on the offscreen
// platform; the process ends with _Exit, like the backend's tests, because GStreamer's threads may still be
// winding down.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"

#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"
#include "platform/GraphicsSetup.h"
#include "platform/ProcessHandle.h"
#include "views/tools/EditorPlayerView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using vantle::test::waitUntil;

namespace {

// Set in the environment of the process that opens the file: the file's path.
constexpr const char* kClipVariable = "VANTLE_FIRST_LOAD_STALL_CLIP";

// When Qt started GStreamer on the main thread, the window stopped for 3.5–19 s without a registry cache and for
// 0.8–4.2 s with one (sanitizer build, busy machine); the gap ended when the backend was ready. With the backend
// made ready off the main thread, the largest gap was 0.25–0.8 s there (Qt's own set-up of its backend, a
// player's audio sink and the frames of the second of playback), while the backend took 1.5–7.6 s to get ready.
constexpr qint64 kLongestAnswerMs = 2000;

// The process that opens the file: prepared as main() prepares the application, then the editor with the real
// player and the player view in a window, as the tool page has them. Prints the largest gap of the timer and
// what happened; exits 0 when the first frame showed and the file played for a second.
[[noreturn]] void openFirstFile(int argc, char** argv)
{
    platform::graphics::prepareApplicationEnvironment();
    QApplication app(argc, argv);
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());
    playerbackend::prepare();
    int code = 1;
    {
        VideoEditorModel editor;
        EditorPlayerView view(editor);
        view.resize(640, 360);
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
        const bool opened = waitUntil([&] { return !editor.isLoading(); }, 120000) && editor.canPlay();
        const bool framed = opened && waitUntil([&] { return shown > 0 || !editor.canPlay(); }, 30000);
        const qint64 firstFrameAt = clock.elapsed();
        bool played = false;
        if (framed && editor.canPlay()) {
            const int before = shown;
            editor.togglePlayback();
            played =
                waitUntil([&] { return !editor.canPlay() || (editor.time() >= 1.0 && shown > before + 5); }, 30000) &&
                editor.canPlay();
        }
        // The gap that ends now counts too.
        longest = std::max(longest, clock.elapsed() - last);
        std::printf("longest gap %lld ms; backend ready after %lld ms, first frame after %lld ms\n",
                    static_cast<long long>(longest), static_cast<long long>(readyAt),
                    static_cast<long long>(firstFrameAt));
        if (played && editor.previewError().isEmpty()) {
            std::printf("plays: %.2f s, %d frames shown\n", editor.time(), shown);
            code = 0;
        } else {
            std::printf("refused: opened %d, frames shown %d, at %.2f s, can play %d, preview error \"%s\"\n", opened,
                        shown, editor.time(), editor.canPlay(), qPrintable(editor.previewError()));
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

struct FirstLoad {
    QString output;
    QString summary; // the line with the gap and the times
    qint64 longestGapMs = -1;
    qint64 readyAfterMs = -1; // when the backend was ready, from the load
};

// Starts this program as a fresh process that opens an ordinary clip (H.264 and AAC, 640 × 360, 4 s), with
// GStreamer's registry cache in cacheFolder.
FirstLoad openFirstFileInAFreshProcess(const QString& cacheFolder)
{
    const QString clip = editortest::make(
        QStringLiteral("first-load-stall-640x360.mp4"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"), QStringLiteral("-f"), QStringLiteral("lavfi"),
         QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=4"), QStringLiteral("-c:v"),
         QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
         QStringLiteral("aac"), QStringLiteral("-shortest")});

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheFolder);
    environment.remove(QStringLiteral("GST_REGISTRY"));
    environment.remove(QStringLiteral("GST_REGISTRY_1_0"));
    environment.insert(QString::fromLatin1(kClipVariable), clip);

    platform::ProcessOptions options;
    options.program = QCoreApplication::applicationFilePath();
    options.environment = environment.toStringList();
    options.mergeStderrIntoStdout = true;
    const platform::ProcessOutput result = platform::runToCompletion(platform::ProcessHandle::create(options));
    FirstLoad load;
    load.output = QString::fromLocal8Bit(result.standardOutput);
    if (result.exit.crashed || result.exit.code != 0)
        load.output += QStringLiteral("\nexit %1%2").arg(result.exit.code).arg(result.exit.crashed ? " (crashed)" : "");
    const QRegularExpressionMatch gap =
        QRegularExpression(QStringLiteral("longest gap (\\d+) ms; backend ready after (-?\\d+) ms[^\n]*"))
            .match(load.output);
    if (gap.hasMatch())
        load.summary = gap.captured(0);
    if (gap.hasMatch() && !result.exit.crashed && result.exit.code == 0) {
        load.longestGapMs = gap.captured(1).toLongLong();
        load.readyAfterMs = gap.captured(2).toLongLong();
    }
    return load;
}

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
        const FirstLoad load = openFirstFileInAFreshProcess(cache.path());
        std::printf("%s: %s\n", start, qPrintable(load.summary));
        ASSERT_GE(load.longestGapMs, 0) << qPrintable(load.output);
        EXPECT_LT(load.longestGapMs, kLongestAnswerMs) << qPrintable(load.summary);
        if (!cached) {
            EXPECT_LT(load.longestGapMs, load.readyAfterMs / 2) << qPrintable(load.summary);
        }
    }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kClipVariable))
        openFirstFile(argc, argv);
    return vantle::test::runTestMain(argc, argv);
}
