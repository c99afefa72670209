/*
 * Runs the test program a second time as a child process and measures how it copes with its first
 * file. The parent half, openInFreshProcess, hands the clip and the view size over in environment
 * variables and waits for the child to end. The child half, runIfFreshProcess, loads and plays the
 * clip while a timer records gaps in the event loop, then prints its figures. The parent reads
 * them back with a regular expression, so the variables and the printed text must stay in step on
 * both sides.
 */
#include "FirstLoadProcess.h"

#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "editor/player/PlayerBackend.h"
#include "platform/GraphicsSetup.h"
#include "platform/ProcessHandle.h"
#include "views/tools/EditorPlayerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace firstload {

namespace {

// Set in the environment of the fresh process: the clip's path, and the view's size as "<width>x<height>".
constexpr const char* kClipVariable = "VANTLE_FIRST_LOAD_CLIP";
constexpr const char* kViewSizeVariable = "VANTLE_FIRST_LOAD_VIEW_SIZE";

// How long the file plays once its first frame has shown.
constexpr double kPlaySeconds = 1.5;

using vantle::test::waitIdleUntil;

} // namespace

void runIfFreshProcess(int argc, char** argv)
{
    // The variable's presence alone marks the child. Without this branch the child would run the
    // tests itself and start yet another process.
    if (!qEnvironmentVariableIsSet(kClipVariable))
        return;
    // Has to precede QApplication, which picks its platform plugin from the environment as it is
    // constructed.
    platform::graphics::prepareApplicationEnvironment();
    QApplication app(argc, argv);
    // FirstLoadX11Test.cpp searches the output for this exact wording.
    std::printf("platform %s, QT_XCB_GL_INTEGRATION %s\n", qPrintable(QGuiApplication::platformName()),
                qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") ? qgetenv("QT_XCB_GL_INTEGRATION").constData()
                                                                   : "unset");
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());
    playerbackend::prepare();
    int code = 1;
    {
        VideoEditorModel editor;
        EditorPlayerView view(editor);
        // "640x360" splits into 640 and 360; value() turns a missing part into an empty string,
        // hence 0, instead of reading out of range.
        const QStringList size = qEnvironmentVariable(kViewSizeVariable).split(QLatin1Char('x'));
        view.resize(size.value(0).toInt(), size.value(1).toInt());
        view.show();
        int shown = 0;
        QObject::connect(&view, &EditorPlayerView::frameShown, &view, [&] { ++shown; });

        QElapsedTimer clock;
        clock.start();
        // With last at 0, the wait for the very first tick counts as a gap; readyAt stays -1 until
        // a tick finds the backend ready.
        qint64 last = 0, longest = 0, readyAt = -1;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const qint64 now = clock.elapsed();
            // Ticks at 50, 100 and 900 ms give a longest gap of 800; an undisturbed loop still
            // gives about 50, not 0.
            longest = std::max(longest, now - last);
            last = now;
            if (readyAt < 0 && playerbackend::isReady())
                readyAt = now;
        });
        tick.start();
        // Called with the clock and timer already running, so time that load() itself blocks is
        // part of the gap measured.
        editor.load(qEnvironmentVariable(kClipVariable));
        const bool opened = waitIdleUntil([&] { return !editor.isLoading(); }, 120000) && editor.canPlay();
        // The first frame reaches the view once the file is open; the player gives up on a frame that is not
        // taken in time, which the editor reports as a file it cannot play.
        const bool framed = opened && waitIdleUntil([&] { return shown > 0 || !editor.canPlay(); }, 30000);
        const qint64 firstFrameAt = clock.elapsed();
        bool played = false;
        if (framed && editor.canPlay()) {
            const int before = shown;
            editor.togglePlayback();
            // Both conditions must hold: the time reaching 1.5 s and at least six more frames
            // shown, so a clock running on without pictures does not pass. A failure also ends the
            // wait, hence the second canPlay().
            played = waitIdleUntil(
                         [&] { return !editor.canPlay() || (editor.time() >= kPlaySeconds && shown > before + 5); },
                         30000) &&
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
    // _Exit does not flush stdio, so without this the figures could be lost in the buffer.
    std::fflush(nullptr);
    std::_Exit(code);
}

QString ordinaryClip()
{
    return editortest::make(QStringLiteral("first-load-640x360.mp4"),
                            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=size=640x360:rate=25:duration=4"), QStringLiteral("-f"),
                             QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("sine=frequency=440:duration=4"), QStringLiteral("-c:v"),
                             QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                             QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")});
}

Result openInFreshProcess(const Options& options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "QT_XCB_GL_INTEGRATION", "WAYLAND_DISPLAY", "LIBGL_ALWAYS_SOFTWARE"})
        environment.remove(QString::fromLatin1(name));
    if (options.display.isEmpty()) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.insert(QStringLiteral("DISPLAY"), options.display);
        if (!options.glIntegration.isEmpty())
            environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), options.glIntegration);
    }
    if (!options.cacheFolder.isEmpty()) {
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), options.cacheFolder);
        // These name a registry file directly and would override the cache folder, so an inherited
        // one could make a run with an empty folder find a ready registry.
        environment.remove(QStringLiteral("GST_REGISTRY"));
        environment.remove(QStringLiteral("GST_REGISTRY_1_0"));
    }
    environment.insert(QString::fromLatin1(kClipVariable), options.clip);
    environment.insert(QString::fromLatin1(kViewSizeVariable),
                       QStringLiteral("%1x%2").arg(options.viewSize.width()).arg(options.viewSize.height()));

    platform::ProcessOptions process;
    // Needs a QCoreApplication in the calling process; the path is empty without one.
    process.program = QCoreApplication::applicationFilePath();
    process.environment = environment.toStringList();
    process.mergeStderrIntoStdout = true;
    Result result;
    platform::ProcessOutput ended;
    try {
        ended = platform::runToCompletion(platform::ProcessHandle::create(process));
    } catch (const std::exception& error) {
        // A process that cannot be started leaves played false and the times at -1, with the
        // reason as output.
        result.output = QString::fromLocal8Bit(error.what());
        return result;
    }
    result.output = QString::fromLocal8Bit(ended.standardOutput);
    if (ended.exit.crashed || ended.exit.code != 0)
        result.output += QStringLiteral("\nexit %1%2").arg(ended.exit.code).arg(ended.exit.crashed ? " (crashed)" : "");
    result.played = !ended.exit.crashed && ended.exit.code == 0;
    const QRegularExpressionMatch gap =
        QRegularExpression(QStringLiteral("longest gap (\\d+) ms; backend ready after (-?\\d+) ms, first frame after "
                                          "(\\d+) ms"))
            .match(result.output);
    // A refused run prints this line too, so times can be filled in while played is false. Without
    // a match they stay -1 and the summary empty.
    if (gap.hasMatch()) {
        result.summary = gap.captured(0);
        result.longestGapMs = gap.captured(1).toLongLong();
        result.readyAfterMs = gap.captured(2).toLongLong();
        result.firstFrameAfterMs = gap.captured(3).toLongLong();
    }
    return result;
}

} // namespace firstload
