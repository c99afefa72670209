// Pictures of the pages in the real window, light and dark, empty and loaded, written under the build
// tree (gallery/pages) for people to look at. Each picture must be written and show something (not blank).
#include "PagesTestSupport.h"

#include "app/ContentView.h"
#include "app/VantleApp.h"
#include "engine/common/DownloadError.h"
#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "model/AppModel.h"
#include "ui/Theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMainWindow>
#include <QSet>
#include <QTest>

using queuetest::waitUntil;

namespace {

// A picture a person can read has text and surfaces on it: many distinct colours, not one flat fill
// (a blank or unpainted window has one or two).
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3) {
        for (int x = 0; x < image.width(); x += 3)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

class PagesGalleryTest : public pagestest::PageFixture {
protected:
    void save(const QString& name)
    {
        // Pending refreshes and the layout passes they post run first; then rows that just came in finish
        // fading in (the fade ends by removing its effect).
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] {
            const QList<QWidget*> widgets = app->window()->findChildren<QWidget*>();
            return std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) { return w->graphicsEffect(); });
        }));
        QDir().mkpath(QStringLiteral(VANTLE_PAGES_GALLERY_DIR));
        const QString path = QStringLiteral(VANTLE_PAGES_GALLERY_DIR "/") + name + QStringLiteral(".png");
        const QImage picture = app->window()->grab().toImage();
        EXPECT_GT(distinctColours(picture), 16) << qPrintable(name) << " looks blank";
        ASSERT_TRUE(picture.save(path)) << qPrintable(path);
    }
    std::unique_ptr<VantleApp> app;
};

} // namespace

TEST_F(PagesGalleryTest, PagesLightAndDarkEmptyAndLoaded)
{
    settings().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    app = makeApp();
    app->window()->resize(1180, 760);
    app->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window()));
    ContentView* view = app->contentView();
    AppModel* m = app->model();

    auto shoot = [&](const QString& state) {
        for (const char* scheme : {"light", "dark"}) {
            settings().setValue(QStringLiteral("appearance"), QString::fromLatin1(scheme));
            view = app->contentView();
            view->setSection(WorkspacePage::download());
            save(QStringLiteral("download-") + state + QLatin1Char('-') + QLatin1String(scheme));
            view->setSection(WorkspacePage::converter());
            save(QStringLiteral("converter-") + state + QLatin1Char('-') + QLatin1String(scheme));
            view->setSection(WorkspacePage::settings());
            save(QStringLiteral("settings-") + state + QLatin1Char('-') + QLatin1String(scheme));
        }
    };
    shoot(QStringLiteral("empty"));

    // Loaded: an analysed video, a finished, a failed, a running and a queued download, a converting file.
    VideoInfo info = sampleVideo();
    info.title =
        QStringLiteral("Morning light over the harbour — a long title that needs two lines to be read in full");
    engine->setAnalysisResult(info);
    m->analysis()->setLinkText(queuetest::youtubeLink().toString());
    m->analysis()->analyze(false);
    ASSERT_TRUE(waitUntil([&] { return m->analysis()->video().has_value(); }));
    for (int i = 0; i < 4; ++i)
        m->enqueueDownload();
    engine->completeWithFile(0, m_dir.filePath(QStringLiteral("harbour.mp4")), 52'000'000);
    engine->completeWithError(1, DownloadError::sessionRequired(QStringLiteral("YouTube asks you to sign in.")));
    engine->launch(2, queuetest::sleepingProcess());
    DownloadProgress progress;
    progress.downloaded = 12'000'000;
    progress.total = 50'000'000;
    progress.speed = 2'400'000;
    progress.formatID = QStringLiteral("137");
    engine->progress(2, progress);

    m->converter()->prepareConversion(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("harbour.mp4"))),
                                      m->queue()->jobs().at(0).id);
    ASSERT_TRUE(engine->waitForInspections(1));
    ConversionMediaInfo media;
    media.videoCodec = QStringLiteral("h264");
    media.audioCodec = QStringLiteral("aac");
    media.width = 1920;
    media.height = 1080;
    media.duration = 192;
    media.fileSize = 52'000'000;
    engine->answerInspection(0, media);
    ASSERT_TRUE(waitUntil([&] { return !m->converter()->isInspectingConverterFile(); }));
    m->converter()->startConversion();
    ASSERT_EQ(engine->conversions.size(), 1u);
    engine->convertLaunch(0, queuetest::sleepingProcess(), QStringLiteral("Re-encoding with H.264"));
    engine->convertProgress(0, 0.42, 21'000'000);
    shoot(QStringLiteral("loaded"));

    m->converter()->cancelConversion();
    m->queue()->cancel(m->queue()->jobs().at(2).id);
    settings().setValue(QStringLiteral("appearance"), QStringLiteral("light"));
    app.reset();
    Theme::shared().setDark(false);
}
