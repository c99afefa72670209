// A real window under Xvfb (see CMakeLists.txt): another process copies a YouTube-shaped link to the X11
// clipboard and the quick-download card appears at the top centre of the screen, filled in by the
// analysis. The analysis runs the real engine, but its yt-dlp is a stand-in script: YouTube cannot be
// reached offline. The stand-in names a picture on the loopback server.
#include "LoopbackHttpServer.h"
#include "StandInTool.h"
#include "TestEnvironment.h"

#include "model/AppModel.h"
#include "platform/PanelPlacement.h"
#include "platform/SettingsStore.h"
#include "quickdownload/ClipboardNotchController.h"
#include "ui/ThumbnailView.h"
#include "views/quickdownload/CardButton.h"
#include "views/quickdownload/CardPieces.h"
#include "views/quickdownload/NotchDownloadView.h"
#include "views/quickdownload/QuickDownloadPanel.h"
#include "views/quickdownload/QuickDownloadViews.h"
#include "views/quickdownload/Spinner.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using vantle::test::waitUntil;

namespace {

// Every request but those to the loopback server goes through a proxy that refuses connections.
class LoopbackOnlyProxyFactory final : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        if (query.peerHostName() == QLatin1String("127.0.0.1"))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9)};
    }
};

// The clipboard owner: another X11 client holding the link, as a browser would.
int ownClipboard(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::clipboard()->setText(QString::fromUtf8(argv[2]), QClipboard::Clipboard);
    std::printf("owned\n");
    std::fflush(stdout);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    return app.exec();
}

QByteArray pictureBytes()
{
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance = 30)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += qAbs(c.red() - color.red()) < tolerance && qAbs(c.green() - color.green()) < tolerance &&
                     qAbs(c.blue() - color.blue()) < tolerance;
        }
    return count;
}

TEST(QuickDownloadX11Test, ACopiedLinkShowsTheCardAtTheTopCentreOfTheScreen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (the test runs under xvfb-run)";

    // The fallback picture names YouTube's picture host: no request leaves this machine.
    ThumbnailView::networkAccess().setProxyFactory(new LoopbackOnlyProxyFactory());
    vantle::test::LoopbackHttpServer server;
    server.addPage(QStringLiteral("/vi/dQw4w9WgXcQ/picture.png"), pictureBytes(), "image/png");

    // Stand-in yt-dlp (offline: YouTube cannot be reached), found first in ~/.local/bin.
    vantle::test::StandInTool tools;
    const QByteArray json = "{\"id\": \"dQw4w9WgXcQ\", \"title\": \"Stand-in video on the X11 clipboard\", "
                            "\"extractor_key\": \"Youtube\", \"duration\": 3725, \"thumbnail\": \"" +
                            server.url(QStringLiteral("/vi/dQw4w9WgXcQ/picture.png")).toUtf8() +
                            "\", \"formats\": [{\"format_id\": \"22\", \"ext\": \"mp4\", \"vcodec\": \"avc1.64001F\", "
                            "\"acodec\": \"mp4a.40.2\", \"height\": 720, \"filesize\": 20000000}]}";
    const QString script = tools.addShellScript(QStringLiteral("yt-dlp"), "cat <<'JSON'\n" + json + "\nJSON\n");
    const QString bin = vantle::test::TestEnvironment::home() + QStringLiteral("/.local/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
    ASSERT_TRUE(QFile::link(script, bin + QStringLiteral("/yt-dlp")));

    // A white window covering the screen, as another application would: the card floats above it.
    QWidget desktop;
    desktop.setWindowTitle(QStringLiteral("Another application"));
    desktop.setAutoFillBackground(true);
    QPalette white = desktop.palette();
    white.setColor(QPalette::Window, Qt::white);
    desktop.setPalette(white);
    desktop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    desktop.show();
    ASSERT_TRUE(waitUntil([&] { return desktop.isVisible(); }, 10000));

    platform::SettingsStore::shared().setValue(QStringLiteral("hasCompletedOnboarding"), true);
    AppModel model;
    ClipboardNotchController controller;
    std::unique_ptr<QuickDownloadPanel> panel(quickdownloadviews::install(&controller));
    controller.start(&model, [] {});
    vantle::test::processEventsFor(300);

    QProcess owner;
    owner.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--own-clipboard"), QStringLiteral("https://youtu.be/dQw4w9WgXcQ?t=42")});
    ASSERT_TRUE(owner.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return owner.canReadLine() || owner.state() != QProcess::Running; }, 20000));
    ASSERT_EQ(owner.readLine().trimmed(), QByteArray("owned"));

    // Within a poll and the settle time the card shows; the analysis fills it in.
    ASSERT_TRUE(waitUntil([&] { return panel->isPanelVisible(); }, 10000)) << "the card did not appear";
    EXPECT_EQ(controller.url(), QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")));
    ASSERT_TRUE(waitUntil([&] { return controller.video().has_value() || controller.error().has_value(); }, 30000));
    ASSERT_FALSE(controller.error()) << controller.error()->toStdString();
    ASSERT_TRUE(waitUntil([&] { return panel->card()->picture()->hasImage(); }, 20000));
    vantle::test::processEventsFor(500);

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect expected = platform::PanelPlacement::topCentre(screen->geometry(), screen->availableGeometry(), 0);
    EXPECT_EQ(panel->frameGeometry().topLeft(), expected.topLeft());
    EXPECT_EQ(panel->size(), expected.size());
    EXPECT_EQ(panel->card()->titleLabel()->text(), QStringLiteral("Stand-in video on the X11 clipboard"));
    EXPECT_EQ(panel->card()->primaryButton()->label(), QStringLiteral("720p"));
    EXPECT_GE(panel->card()->primaryButton()->width(), panel->card()->primaryButton()->sizeHint().width())
        << "the main button's title is never cut";
    EXPECT_TRUE(panel->card()->primaryButton()->isEnabled());

    // What the screen shows: the black card at the top centre with the red picture in it.
    const QImage shot = screen->grabWindow(0).toImage();
    QDir().mkpath(QStringLiteral(VANTLE_SCREENSHOT_DIR));
    shot.save(QStringLiteral(VANTLE_SCREENSHOT_DIR "/quickdownload-card.png"));
    const QRect card = expected;
    EXPECT_GT(pixelsNear(shot, QRect(card.left() + 200, card.top() + 200, 100, 20), Qt::black), 1900)
        << "the card's black body";
    EXPECT_GT(pixelsNear(shot, QRect(card.left(), card.bottom() + 2, card.width(), 20), Qt::white), card.width() * 19)
        << "the other window below the card";
    EXPECT_GT(pixelsNear(shot, QRect(card.left(), card.bottom() - 4, 4, 4), Qt::white), 12)
        << "the rounded bottom corner shows what lies behind";
    EXPECT_GT(pixelsNear(shot, QRect(card.left() + 30, card.top() + 25, 150, 80), QColor(200, 40, 40)), 8000)
        << "the picture";
    EXPECT_GT(pixelsNear(shot, QRect(card.left() + 210, card.top() + 40, 380, 40), Qt::white, 60), 50)
        << "the title's white text";

    owner.kill();
    owner.waitForFinished(5000);
    QFile::remove(bin + QStringLiteral("/yt-dlp"));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--own-clipboard") == 0)
        return ownClipboard(argc, argv);
    return vantle::test::runTestMain(argc, argv, [](int& count, char** values) -> std::unique_ptr<QCoreApplication> {
        return std::make_unique<QApplication>(count, values);
    });
}
