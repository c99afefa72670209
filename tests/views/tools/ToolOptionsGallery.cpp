// Pictures of the options column to look at (a program, not a test): views_tools_options_gallery <folder>.
// Writes the column of every tool in light and dark, with a chosen input (the compress tool with a probe
// and its estimate), plus the quality list open and the column during a run.
#include "EditorTestMedia.h"
#include "TestEnvironment.h"
#include "editor/VideoEditorModel.h"
#include "platform/MainThread.h"
#include "tools/CompressionOptionsModel.h"
#include "tools/VideoToolsModel.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/Theme.h"
#include "views/tools/CompressOptions.h"
#include "views/tools/CompressionQualityPicker.h"
#include "views/tools/ToolOptionControls.h"
#include "views/tools/VideoToolsOptionsView.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QToolButton>

#include <cstdio>

namespace {

// A made-up HEVC clip whose numbers agree: 9,000,000 bits a second for 95 seconds, divided by 8,
// is the 106,875,000 bytes of the file size.
ConversionMediaInfo probe()
{
    ConversionMediaInfo info;
    info.containerFormats = {QStringLiteral("mov"), QStringLiteral("mp4")};
    info.videoCodec = QStringLiteral("hevc");
    info.audioCodec = QStringLiteral("aac");
    info.duration = 95;
    info.width = 1920;
    info.height = 1080;
    info.bitRate = 9000000;
    info.audioBitRate = 128000;
    info.fileSize = 106875000;
    return info;
}

// Waits for the worker jobs first, then runs the event loop several times, since handling a posted
// result can queue layout and paint events of its own.
void settle()
{
    platform::WorkerPool::waitForDone(10000);
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The column at its full content height, so nothing is cut off by the scroll view.
QImage grabWhole(VideoToolsOptionsView& view)
{
    view.flush();
    settle();
    QWidget* content = view.findChild<QWidget*>(QStringLiteral("toolOptionsContent"));
    const int height = content->sizeHint().height();
    view.resize(view.width(), std::max(height, 400));
    settle();
    // Wrapped texts make the content taller at the column's width than its plain size hint says.
    for (int pass = 0; pass < 2; ++pass) {
        // Measured again after the first resize has been laid out. Content without a height for
        // width keeps the height of its size hint, and 400 is the least height used.
        const int needed = content->hasHeightForWidth() ? content->heightForWidth(view.width()) : height;
        view.resize(view.width(), std::max(needed, 400));
        settle();
    }
    return view.grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the QApplication exists, because the platform plugin is chosen when it is
    // constructed. A platform named by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Counted after QApplication has taken its own options out of argc and argv, so those do not
    // pass for the folder.
    if (argc < 2) {
        std::fprintf(stderr, "usage: views_tools_options_gallery <folder>\n");
        return 2;
    }
    QApplication::setStyle(new QuietTextFieldStyle());
    QApplication::setFont(Theme::font(TextStyle::body));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (VideoTool tool : videotool::allCases()) {
            VideoToolsModel model(tool);
            model.setInspector([](const QString&) { return probe(); });
            model.editor()->setPlayerFactory([] { return std::make_unique<editortest::FakePlayer>(); });
            model.setOutputDirectory(QStringLiteral("/home/someone/Videos/Holiday 2026/Exports for the family"));
            model.setInputs({QStringLiteral("/home/someone/Videos/clip.mp4")});
            // Declared after the model it points to, so it is destroyed first.
            VideoToolsOptionsView view(&model);
            // An unset or unreadable GALLERY_WIDTH reads as 0 and gives 300. The height is a
            // starting value that grabWhole replaces.
            view.resize(
                qEnvironmentVariableIntValue("GALLERY_WIDTH") > 0 ? qEnvironmentVariableIntValue("GALLERY_WIDTH") : 300,
                900);
            view.show();
            if (tool == VideoTool::compress)
                view.controls()->compress()->moreOptionsToggle()->click();
            QString name = videotool::title(tool).toLower();
            // A run of other characters becomes one hyphen, so a title like "Crop & Resize" gives
            // "crop-resize" in the file name.
            name.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("-"));
            grabWhole(view).save(folder + QStringLiteral("/options-%1-%2.png").arg(name, look));

            if (tool == VideoTool::compress) {
                model.compression()->setUsesTargetSize(true);
                model.compression()->setTargetSizeText(QStringLiteral("8"));
                grabWhole(view).save(folder + QStringLiteral("/options-compress-target-%1.png").arg(look));
                // The quality picker is disabled while a target size is in use, so the target is
                // turned off and flushed to the controls before the click that opens the list.
                model.compression()->setUsesTargetSize(false);
                view.flush();
                CompressionQualityPicker* picker = view.controls()->compress()->qualityPicker();
                picker->click();
                settle();
                if (picker->popup())
                    picker->popup()->grab().save(folder + QStringLiteral("/options-quality-list-%1.png").arg(look));
                picker->popup()->close();
            }
        }
    }
    return 0;
}
