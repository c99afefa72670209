// One analysis through the real engine: yt-dlp reads a page on the loopback server that embeds the DASH
// fixture and an English caption track; the recipe in use then picks the quality and the caption.
#include "LoopbackHttpServer.h"
#include "MediaFixtures.h"
#include "ModelTestSupport.h"
#include "TestEnvironment.h"
#include "model/AppModel.h"

#include <QDir>

using namespace modeltest;
using vantle::test::LoopbackHttpServer;
using vantle::test::MediaFixtures;

TEST(AppModelEndToEndTest, RealEngineAnalysesALoopbackDashPageAndTheRecipeChooses)
{
    vantle::test::TestEnvironment::useFreshSettings();
    LoopbackHttpServer server;
    server.addFolder(QStringLiteral("/dash/"), MediaFixtures::dashFolder());
    server.addFile(QStringLiteral("/dash/captions.en.vtt"), MediaFixtures::vttCaptions());
    server.addPage(
        QStringLiteral("/dash/page.html"),
        MediaFixtures::htmlPage(QStringLiteral("Loopback Dash"),
                                {{QStringLiteral("manifest.mpd"), QStringLiteral("application/dash+xml"), 0}},
                                {MediaFixtures::Track{QStringLiteral("captions.en.vtt")}}));

    AppModel model; // the real engine and the system clock
    DownloadRecipe recipe;
    recipe.name = QStringLiteral("Small MP4 with English captions");
    recipe.folderPath = QDir::tempPath();
    recipe.options.maximumHeight = 240;
    recipe.options.fileType = RecipeFileType::mp4;
    recipe.options.subtitleLanguage = QStringLiteral("EN");
    model.recipeSelection()->saveRecipe(recipe);
    model.recipeSelection()->selectRecipe(recipe.id);

    model.analysis()->setLinkText(QStringLiteral(" ") + server.url(QStringLiteral("/dash/page.html")) +
                                  QStringLiteral("\n"));
    model.analysis()->analyze();
    ASSERT_TRUE(model.analysis()->isAnalyzing());
    ASSERT_TRUE(waitUntil([&] { return !model.analysis()->isAnalyzing(); }, 120000));
    ASSERT_FALSE(model.analysis()->analysisError()) << model.analysis()->analysisError()->toStdString();
    ASSERT_TRUE(model.analysis()->video());

    // Four video formats at most: 360p H.264, 360p VP9, 180p H.264 (each paired with audio).
    const VideoInfo& info = *model.analysis()->video();
    QList<int> heights;
    for (const VideoFormat& f : info.recipeFormats)
        heights << f.height;
    EXPECT_TRUE(heights.contains(360));
    EXPECT_TRUE(heights.contains(180));

    // The recipe (at most 240p, MP4) offers the 180p H.264 format only and selects it.
    const QList<VideoFormat> offered = model.availableDownloadFormats();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().height, 180);
    EXPECT_TRUE(offered.first().videoCodec.startsWith(QStringLiteral("avc1")));
    EXPECT_EQ(model.selectedFormatID(), offered.first().id);
    EXPECT_EQ(model.selectedSubtitleID(), QStringLiteral("manual:en"));
    EXPECT_FALSE(model.audioOnly());
    EXPECT_FALSE(model.recipeProblem());
    EXPECT_FALSE(model.recipeSubtitleNotice());
    EXPECT_TRUE(model.canDownload());

    // A second analysis of the same link is answered from the cache, without yt-dlp.
    const int requests = server.totalRequestCount();
    model.analysis()->analyze();
    EXPECT_FALSE(model.analysis()->isAnalyzing());
    EXPECT_TRUE(model.analysis()->video());
    EXPECT_EQ(server.totalRequestCount(), requests);
}
