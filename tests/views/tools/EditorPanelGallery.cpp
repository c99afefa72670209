// Pictures of the tool-bound editor panel to look at (a program, not a test):
// views_tools_panel_gallery <folder>. Loads generated clips in the real player and writes the panel of
// the trim (range, and split markers), GIF, crop and merge tools in light and dark, and the merge tool's
// sequence preview showing a portrait clip in the sequence's frame.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
#include "tools/ToolEditingModel.h"
#include "tools/ToolOptionsModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/Theme.h"
#include "views/tools/ClipOrderView.h"
#include "views/tools/EditorClipThumbnail.h"
#include "views/tools/EditorClipTile.h"
#include "views/tools/EditorPlayerArea.h"
#include "views/tools/EditorPlayerView.h"
#include "views/tools/EditorPreviewPanel.h"
#include "views/tools/VideoEditorPanel.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// Renders a lavfi source to an H.264 clip through editortest::make. No duration is passed here, so
// the source string has to limit its own length.
QString bars(const QString& name, const QString& source)
{
    // Generated sources can arrive in RGB or 4:4:4, and libx264 would keep full chroma; yuv420p
    // gives a profile that ordinary decoders can play.
    return editortest::make(name, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                                   QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                   QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // QApplication strips the Qt arguments it knows, such as -platform, from argc, so the count is
    // checked only after it is built.
    if (argc < 2) {
        std::fprintf(stderr, "usage: views_tools_panel_gallery <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const QString clip = bars(QStringLiteral("gallery-bars.mp4"), QStringLiteral("testsrc2=s=640x360:r=25:d=6"));
    // mandelbrot has no duration option of its own, so a trim filter ends it at 3 s. The lengths
    // are 6, 3 and 3 seconds, which later places the appended portrait clip at 12 s.
    const QStringList clips{clip,
                            bars(QStringLiteral("gallery-mandel.mp4"),
                                 QStringLiteral("mandelbrot=s=640x360:r=25") + QStringLiteral(",trim=duration=3")),
                            bars(QStringLiteral("gallery-smpte.mp4"), QStringLiteral("smptebars=s=640x360:r=25:d=3"))};
    const QString portrait =
        bars(QStringLiteral("gallery-portrait.mp4"), QStringLiteral("testsrc2=s=360x640:r=25:d=3"));

    // Two pairs of pages share a tool, so the name picks the page's setup below as well as its
    // file name.
    const struct {
        const char* name;
        VideoTool tool;
    } pages[] = {{"trim", VideoTool::trimSplit},  {"split", VideoTool::trimSplit}, {"gif", VideoTool::gif},
                 {"crop", VideoTool::cropResize}, {"merge", VideoTool::merge},     {"sequence", VideoTool::merge}};
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        for (const auto& page : pages) {
            // The panel takes the model by reference, so the model is declared first and destroyed
            // last.
            VideoToolsModel model(page.tool);
            model.editor()->setPlayerFactory(MultimediaEditorPlayer::factory());
            VideoEditorPanel panel(model);
            panel.setAutoFillBackground(true);
            panel.resize(760, page.tool == VideoTool::merge ? 900 : 780);
            panel.show();
            const QString name = QString::fromLatin1(page.name);
            const bool sequence = name == QLatin1String("sequence");
            model.setInputs(sequence                        ? clips + QStringList{portrait}
                            : page.tool == VideoTool::merge ? clips
                                                            : QStringList{clip});
            if (sequence) {
                // Lets the load begun by setInputs settle before the whole sequence takes its
                // place; the pause keeps the preview from running past the position sought later.
                vantle::test::waitUntil([&] { return !model.editor()->isLoading(); }, 20000);
                model.editor()->loadSequence(model.inputs());
                model.editor()->pause();
            }
            vantle::test::waitUntil([&] { return !model.editor()->isLoading() && model.editor()->duration() > 0; },
                                    20000);
            // The exact count matters: if the model made another number of thumbnails, every page
            // would wait the full 30 s.
            vantle::test::waitUntil([&] { return model.editor()->thumbnails().size() == 12; }, 30000);
            if (name == QLatin1String("split")) {
                // addSplit takes no position, so each marker needs a seek first. On the 6 s clip
                // these three give pieces of 1.5, 1.75, 1.25 and 1.5 s.
                for (double at : {1.5, 3.25, 4.5}) {
                    model.editor()->seek(at, false);
                    model.addSplit();
                }
            } else if (name == QLatin1String("trim") || name == QLatin1String("gif")) {
                model.editing()->setStartText(QStringLiteral("1.5"));
                model.editing()->setEndText(QStringLiteral("4.25"));
            } else if (name == QLatin1String("crop")) {
                model.options()->setCanvas(OutputCanvas::portrait1080);
                model.editing()->setCropX(0.3);
            }
            // Index 3 is the portrait clip: 12 + 1.5 = 13.5 s, the middle of its 3 s. The other
            // pages use 3 s, which lies inside the 1.5 to 4.25 selection.
            model.editor()->seek(sequence ? model.editor()->sequenceStarts().value(3) + 1.5 : 3, false);
            if (panel.clipOrder()) {
                for (EditorClipTile* tile : panel.clipOrder()->tiles())
                    vantle::test::waitUntil([&] { return tile->thumbnail()->isLoaded(); }, 10000);
            }
            // The sequence shows the portrait clip once it has opened.
            vantle::test::waitUntil(
                [&] {
                    // The other clips are 640x360, so a frame taller than wide can only come from
                    // the portrait clip, not from one left over.
                    const QImage frame = panel.preview()->playerArea()->playerView()->currentFrame();
                    return !frame.isNull() && (!sequence || frame.height() > frame.width());
                },
                10000);
            // Brings the widgets up to the model's state, then delivers pending layout and paint
            // events before the grab.
            panel.refreshNow();
            QApplication::processEvents();
            const QString file = QStringLiteral("%1/panel-%2-%3.png")
                                     .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
            panel.grab().save(file);
            std::printf("%s\n", qPrintable(file));
        }
    }
    // _Exit does not promise to flush C streams, so the printed paths are flushed first.
    std::fflush(nullptr);
    // Ends the process without running static destructors or that of the QApplication; each page's
    // panel and model are already gone by then.
    std::_Exit(0);
}
