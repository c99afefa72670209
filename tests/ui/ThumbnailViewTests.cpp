/*
 * Runs the thumbnail widget against a loopback HTTP server and checks two things: which picture
 * state it ends in, and whether its network replies are cleaned up. The tests publish small pages
 * on the server, build views on their URLs and poll with waitUntil, because loading finishes in
 * the event loop. Replies are counted on the network manager shared by the views, so a count means
 * something only once earlier replies are gone.
 */
#include "ui/ThumbnailView.h"

#include "LoopbackHttpServer.h"
#include "TestEnvironment.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

using vantle::test::waitUntil;

namespace {

// Counts the pixels of the image close to a colour.
int pixelsNear(const QImage& image, const QColor& color, int tolerance = 24)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each match adds 1, since the bool converts to an int. The comparison is strict: with
            // tolerance 24, a red of 220 accepts 197 to 243.
            count += qAbs(c.red() - color.red()) < tolerance && qAbs(c.green() - color.green()) < tolerance &&
                     qAbs(c.blue() - color.blue()) < tolerance;
        }
    return count;
}

QByteArray redPng()
{
    QImage red(32, 20, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    return png;
}

// Replies of the shared network access that still exist (finished or not).
int livingReplies()
{
    // Qt makes each reply a child of the manager that created it, so listing the manager's
    // children finds replies even after the view that asked for them is gone.
    return static_cast<int>(ThumbnailView::networkAccess().findChildren<QNetworkReply*>().size());
}

} // namespace

TEST(ThumbnailViewTest, ShowsThePlaceholderUntilAnImageArrives)
{
    vantle::test::LoopbackHttpServer server;
    server.addPage(QStringLiteral("/thumb.png"), redPng(), "image/png");
    server.addPage(QStringLiteral("/broken.png"), QByteArray("not an image"), "image/png");

    ThumbnailView none(std::nullopt);
    none.resize(170, 104);
    EXPECT_FALSE(none.hasImage());

    ThumbnailView missing(QUrl(server.url(QStringLiteral("/missing.png"))));
    ThumbnailView broken(QUrl(server.url(QStringLiteral("/broken.png"))));
    ThumbnailView good(QUrl(server.url(QStringLiteral("/thumb.png"))));
    ThumbnailView local(QUrl(QStringLiteral("file:///etc/hostname")));
    good.resize(170, 104);
    ASSERT_TRUE(waitUntil([&] { return good.hasImage(); }, 30000));
    // hasImage() is also false while a load is running, so the two failing views must have stopped
    // loading before the checks below prove anything.
    ASSERT_TRUE(waitUntil([&] { return !missing.isLoading() && !broken.isLoading(); }, 30000));
    EXPECT_FALSE(missing.hasImage());
    EXPECT_FALSE(broken.hasImage());
    // Only http and https are fetched.
    EXPECT_FALSE(local.isLoading());
    EXPECT_FALSE(local.hasImage());
    // The image fills the frame (cropped, not letter-boxed).
    const QImage shown = good.grab().toImage();
    // At least 80 percent must be red. At one device pixel per unit that is more than 14144 of 170
    // x 104 = 17680, which leaves room for the frame's edges.
    EXPECT_GT(pixelsNear(shown, QColor(220, 30, 30)), shown.width() * shown.height() * 8 / 10);
}

TEST(ThumbnailViewTest, RepliesAreDeletedWhenFinishedOrAborted)
{
    vantle::test::LoopbackHttpServer server;
    server.addPage(QStringLiteral("/thumb.png"), redPng(), "image/png");
    // A picture that trickles in, so the view is still loading when the test moves on.
    server.addPage(QStringLiteral("/slow.png"), QByteArray(400000, 'x'), "image/png");
    server.throttle(QStringLiteral("/slow.png"), 2000);
    // Start from zero, because a reply left by an earlier test would spoil the exact count of one
    // below.
    ASSERT_TRUE(waitUntil([] { return livingReplies() == 0; }, 10000));

    // Finished.
    ThumbnailView view(QUrl(server.url(QStringLiteral("/thumb.png"))));
    ASSERT_TRUE(waitUntil([&] { return view.hasImage(); }, 30000));
    EXPECT_TRUE(waitUntil([] { return livingReplies() == 0; }, 10000));

    // Aborted by another URL.
    view.setUrl(QUrl(server.url(QStringLiteral("/slow.png"))));
    ASSERT_TRUE(view.isLoading());
    EXPECT_EQ(livingReplies(), 1);
    view.setUrl(std::nullopt);
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(waitUntil([] { return livingReplies() == 0; }, 10000));

    // Aborted because the view goes.
    auto going = std::make_unique<ThumbnailView>(QUrl(server.url(QStringLiteral("/slow.png"))));
    ASSERT_TRUE(going->isLoading());
    // Destroying the view does not destroy its reply by itself, as the reply's parent is the
    // shared manager.
    going.reset();
    EXPECT_TRUE(waitUntil([] { return livingReplies() == 0; }, 10000));
}
