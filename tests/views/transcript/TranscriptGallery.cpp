// Writes pictures of the transcript page (empty, with a transcript, with search hits) and of its help
// panel, in both colour schemes, for a person to look at. Not a test: it checks nothing.
#include "views/transcript/TranscriptHelpView.h"
#include "views/transcript/TranscriptView.h"

#include "transcript/TranscriptEngine.h"
#include "transcript/TranscriptWorkspace.h"
#include "ui/QuietTextFieldStyle.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>

#include <cstdio>

namespace {

// Answers at once with fixed data, so the pictures need neither a network nor external tools and
// show the same content on each run. For each colour scheme, main builds a new workspace on this
// engine, then analyses, extracts and searches, saving a picture after each visible change.
class InstantEngine final : public TranscriptEngine {
public:
    VideoInfo inspect(const QUrl&, const std::shared_ptr<AnalysisControl>&) override
    {
        VideoInfo info;
        info.title = QStringLiteral("How captions become text \u2014 a short talk about transcripts");
        info.subtitleTracks = {SubtitleTrack{QStringLiteral("en"), QStringLiteral("English"), false},
                               SubtitleTrack{QStringLiteral("de"), QStringLiteral("German"), true}};
        return info;
    }
    QString transcript(const QUrl&, const SubtitleTrack&, const std::shared_ptr<AnalysisControl>&) override
    {
        QStringList lines;
        // Gives lines numbered 1 to 30, each containing "text" once, which gives the later search
        // for TEXT something to find.
        for (int i = 0; i < 30; ++i)
            lines << QStringLiteral("Line %1: captions turn into plain text you can search, copy and save.").arg(i + 1);
        return lines.join(QLatin1Char('\n'));
    }
};

// Runs the event loop until the condition holds or five seconds have passed; a timeout is not
// reported to the caller. The five extra passes let updates queued by the finished work reach the
// widgets.
void settle(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void save(QWidget& widget, const QString& name)
{
    // A condition that is already true skips the waiting loop, leaving just the five passes for
    // pending layout and painting.
    settle([] { return true; });
    const QString path = QStringLiteral(VANTLE_GALLERY_DIR "/") + name + QStringLiteral(".png");
    if (!widget.grab().save(path))
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first. A value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setStyle(new QuietTextFieldStyle());
    QApplication::setFont(Theme::font(TextStyle::body));
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(VANTLE_GALLERY_DIR));

    for (const bool dark : {false, true}) {
        // Set before the widgets are built, so that they start out in the right scheme.
        Theme::shared().setDark(dark);
        const QString scheme = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        TranscriptWorkspace workspace(std::make_shared<InstantEngine>());
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The layout hands both widgets to the window, which is declared after the workspace and
        // so destroyed before it; the page's pointer stays valid throughout.
        auto* page = new TranscriptView(&workspace);
        auto* help = new TranscriptHelpView();
        help->setFixedWidth(300);
        layout->addWidget(page, 1);
        layout->addWidget(help);
        window.resize(1100, 1500);
        window.show();
        save(window, QStringLiteral("transcript-empty") + scheme);

        workspace.setLinkText(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ"));
        workspace.analyze();
        // Extraction needs the tracks found by the analysis, so that must finish first.
        settle([&] { return !workspace.isWorking(); });
        workspace.extract();
        settle([&] { return !workspace.isWorking(); });
        save(window, QStringLiteral("transcript-text") + scheme);

        page->setSearchQuery(QStringLiteral("TEXT"));
        page->moveMatch(1);
        save(window, QStringLiteral("transcript-search") + scheme);
    }
    std::printf("%s\n", VANTLE_GALLERY_DIR);
    return 0;
}
