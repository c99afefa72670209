// Pictures of the editor panel to look at (a program, not a test): views_tools_gallery <folder>.
// Loads a generated colour-bar clip in the real player and writes the panel in light and dark, with the
// range handles, with the crop overlay, and over a file that cannot play.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "editor/player/MultimediaEditorPlayer.h"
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

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
            QObject::connect(&panel, &EditorPreviewPanel::timelineChanged, &panel, [&](EditorTimeline* t) {
                if (t) {
                    t->setRange(1.5, 4.5);
                    t->setToolMarkers({2, 4});
                }
            });
            panel.show();
            editor.load(mode == QLatin1String("error") ? editortest::junkFile() : clip);
            vantle::test::waitUntil([&] { return !editor.isLoading(); }, 20000);
            editor.seek(3, false);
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
    std::fflush(nullptr);
    std::_Exit(0);
}
