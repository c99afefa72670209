// Pictures of the editor panel and the tool pages to look at (a program, not a test):
// views_tools_gallery <folder>. Loads a generated colour-bar clip in the real player and writes the panel
// in light and dark, with the range handles, with the crop overlay, and over a file that cannot play;
// then every tool's page in light and dark with the clip loaded, the empty pages, and the activity card
// and recent outputs after runs played by a stand-in runner.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "engine/common/DownloadError.h"
#include "platform/MainThread.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"
#include "views/tools/EditorCropOverlay.h"
#include "views/tools/EditorErrorOverlay.h"
#include "views/tools/EditorLoadingOverlay.h"
#include "views/tools/EditorPlayerArea.h"
#include "views/tools/EditorPlayerView.h"
#include "views/tools/EditorPreviewPanel.h"
#include "views/tools/EditorRangeHandle.h"
#include "views/tools/EditorTimeline.h"
#include "views/tools/EditorTimelineStrip.h"
#include "views/tools/VideoEditorPanel.h"
#include "views/tools/VideoToolsView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

namespace {

// The whole page, scrolled content included.
void savePage(VideoToolsView& page, const QString& name)
{
    // Pending model changes are applied first, then a few event rounds let posted layout and show
    // events run, so the measuring below starts from a page that holds its final content.
    page.refreshNow();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    // Grown until nothing is left to scroll.
    page.resize(900, 700);
    // The scroll bar's maximum is the number of pixels that do not fit, and each pass adds them to
    // the height: a page 700 high with 260 hidden becomes 960. A taller page can be laid out anew
    // and hide something else, hence the repeat; eight passes bound the loop if the height never
    // settles.
    for (int pass = 0; pass < 8; ++pass) {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const int hidden = page.scrollArea()->verticalScrollBar()->maximum();
        if (hidden <= 0)
            break;
        page.resize(900, page.height() + hidden);
    }
    page.grab().save(name);
    std::printf("%s\n", qPrintable(name));
}

// Needs a running QApplication and a playable clip. It changes process-wide state, the default
// player factory and forced Reduce Motion, and does not put it back, so main calls it last.
void writeToolPages(const QString& folder, const QString& clip)
{
    // Must come before the first VideoToolsModel below: those models bring their own editor, and
    // nothing here gives that editor a factory of its own.
    VideoEditorModel::setDefaultPlayerFactory(MultimediaEditorPlayer::factory());
    // Sections appear at once, without their fade.
    AccessibilitySettings::shared().setForced(AccessibilitySettings::Setting::reduceMotion, true);
    const QString second =
        editortest::make(QStringLiteral("gallery-second.mp4"),
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("smptebars=s=640x360:r=25:d=4"), QStringLiteral("-c:v"),
                          QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    const QString outputs = QDir(folder).filePath(QStringLiteral("outputs"));
    QDir().mkpath(outputs);
    // Makes a file of the given length without writing its content, so size texts have a real file
    // behind them. The path is returned even when the file could not be opened.
    const auto output = [&](const QString& name, qint64 bytes) {
        QFile file(QDir(outputs).filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.resize(bytes);
        return file.fileName();
    };
    // Both are replaced whenever a model starts a run, so they may be called only after start()
    // and then belong to the latest run.
    VideoToolsService::CompletedCallback completed;
    VideoToolsService::ProgressCallback progress;
    // Launches nothing: it keeps the callbacks and returns, which leaves the run in progress until
    // the code below plays its end. It captures by reference, so these variables have to outlive
    // the models made in the loop.
    const auto runner = [&](const VideoToolRequest&, QObject*, VideoToolsService::LaunchedCallback,
                            VideoToolsService::ProgressCallback p, VideoToolsService::CompletedCallback c) {
        progress = std::move(p);
        completed = std::move(c);
    };

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (VideoTool tool : videotool::allCases()) {
            const QString key = videotool::suffix(tool).toLower().replace(u' ', u'-');
            // The page works on a reference to the model, so the model is declared first and
            // destroyed last.
            VideoToolsModel model(tool);
            model.setRunner(runner);
            VideoToolsView page(model);
            page.setAutoFillBackground(true);
            page.show();
            // Two tools cover both wordings of the invitation: merge asks for several clips, the
            // others for one video.
            if (tool == VideoTool::speed || tool == VideoTool::merge)
                savePage(page, QStringLiteral("%1/page-%2-empty-%3.png").arg(folder, key, scheme));
            model.setInputs(tool == VideoTool::merge ? QStringList{clip, second} : QStringList{clip});
            if (tool == VideoTool::replaceAudio)
                model.setSecondary(QStringLiteral("/music/Summer soundtrack.m4a"));
            // The waits' answers are ignored on purpose: after a timeout the picture is still
            // written, showing whatever had arrived. Twelve thumbnails make a full strip.
            vantle::test::waitUntil([&] { return !model.editor()->isLoading(); }, 20000);
            vantle::test::waitUntil([&] { return model.editor()->thumbnails().size() == 12; }, 30000);
            // Without the probed details a compress run is refused, and the callbacks used below
            // would not be set.
            if (tool == VideoTool::compress)
                vantle::test::waitUntil([&] { return model.compression()->activeInfo().has_value(); }, 20000);
            vantle::test::processEventsFor(300);
            savePage(page, QStringLiteral("%1/page-%2-%3.png").arg(folder, key, scheme));

            if (tool == VideoTool::compress) {
                // Two runs' outputs in the recent list, then a run in progress.
                model.compression()->setQuality(CompressionQuality::high);
                model.start();
                completed(VideoToolResult{{output(QStringLiteral("gallery-bars - Compressed.mp4"), 1200000)}, nullptr});
                model.start();
                // The run is left open here, so the picture shows it at 42% with 2,400,000 bytes
                // written.
                progress(0.42, 2400000);
                savePage(page, QStringLiteral("%1/page-%2-running-%3.png").arg(folder, key, scheme));
                // An empty file list with an exception marks a failed run. It also ends the run
                // before the model goes away.
                completed(VideoToolResult{{},
                                          std::make_exception_ptr(DownloadError::commandFailed(
                                              QStringLiteral("The encoder stopped unexpectedly.")))});
                savePage(page, QStringLiteral("%1/page-%2-failed-%3.png").arg(folder, key, scheme));
            } else if (tool == VideoTool::trimSplit) {
                model.options()->setTrimMode(TrimMode::splitIntoParts);
                model.start();
                completed(VideoToolResult{{output(QStringLiteral("gallery-bars - Part 1.mp4"), 100),
                                           output(QStringLiteral("gallery-bars - Part 2.mp4"), 100),
                                           output(QStringLiteral("gallery-bars - Part 3.mp4"), 100)},
                                          nullptr});
                savePage(page, QStringLiteral("%1/page-%2-results-%3.png").arg(folder, key, scheme));
            }
        }
    }
    // Background work may outlast the models that asked for it, so it gets up to 30 seconds to end
    // before main leaves the process.
    platform::WorkerPool::waitForDone(30000);
}

} // namespace

int main(int argc, char** argv)
{
    // A private home: the compress page keeps its recent outputs in the settings.
    vantle::test::TestEnvironment::setUpProcess();
    QApplication app(argc, argv);
    // Counted after QApplication is built, because Qt takes its own options, such as -platform,
    // out of argc and argv.
    if (argc < 2) {
        std::fprintf(stderr, "usage: views_tools_gallery <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QString clip =
        editortest::make(QStringLiteral("gallery-bars.mp4"),
                         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=s=640x360:r=25:d=6"), QStringLiteral("-c:v"),
                          QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                          QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        for (const QString& mode : {QStringLiteral("range"), QStringLiteral("crop"), QStringLiteral("error")}) {
            VideoEditorModel editor;
            editor.setPlayerFactory(MultimediaEditorPlayer::factory());
            EditorPreviewPanel panel(editor);
            panel.setAutoFillBackground(true);
            panel.resize(760, 720);
            panel.setSelectsRange(mode == QLatin1String("range"));
            panel.setCropEnabled(mode == QLatin1String("crop"));
            if (panel.cropOverlay()) {
                panel.cropOverlay()->setCanvasRatio(9.0 / 16.0);
                panel.cropOverlay()->setCrop(0.3, 0.5, 1.2);
            }
            // Connected before show and load, so a timeline made by either is caught. The signal
            // can also carry null, when there is no timeline. The range from 1.5 to 4.5 lies
            // inside the clip's 6 seconds.
            QObject::connect(&panel, &EditorPreviewPanel::timelineChanged, &panel, [&](EditorTimeline* t) {
                if (t) {
                    t->setRange(1.5, 4.5);
                    t->setToolMarkers({2, 4});
                }
            });
            panel.show();
            editor.load(mode == QLatin1String("error") ? editortest::junkFile() : clip);
            // Loading ends for the junk file too, with an error instead of a picture, so this wait
            // serves all three modes.
            vantle::test::waitUntil([&] { return !editor.isLoading(); }, 20000);
            editor.seek(3, false);
            // A file that cannot play yields neither thumbnails nor a frame; waiting for them
            // would cost 40 seconds per scheme.
            if (mode != QLatin1String("error")) {
                vantle::test::waitUntil([&] { return editor.thumbnails().size() == 12; }, 30000);
                vantle::test::waitUntil([&] { return !panel.playerArea()->playerView()->currentFrame().isNull(); },
                                        10000);
            }
            panel.refreshNow();
            const QString name = QStringLiteral("%1/editor-%2-%3.png")
                                     .arg(folder, mode, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            panel.grab().save(name);
            std::printf("%s\n", qPrintable(name));
        }
    }
    writeToolPages(folder, clip);
    // _Exit runs no destructors and does not flush stdio, so the printed names would be lost in a
    // pipe without this flush.
    std::fflush(nullptr);
    std::_Exit(0);
}
