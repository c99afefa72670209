/*
 * Renders soft shadows of rounded rectangles and keeps them in a cache shared by all callers.
 * roundedRect() draws the shape into an alpha-only image with room around it from margin(), blurs
 * that with boxBlur() in both directions, and copies the result into a black ARGB image. The cache
 * has no lock, so callers must stay on one thread.
 */
#include "ui/ShadowCache.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// One pass of a box blur over the alpha channel, horizontally or vertically.
void boxBlur(QImage& image, int radius, bool horizontal)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    const int outer = horizontal ? h : w;
    const int inner = horizontal ? w : h;
    // Holds the unblurred values of one row or column, since the results overwrite the image while
    // later sums still need the originals.
    std::vector<int> line(static_cast<size_t>(inner));
    const int window = 2 * radius + 1;
    // One detach and plain indexing: QImage::scanLine() per pixel costs more than the blur itself.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int o = 0; o < outer; ++o) {
        auto at = [&](int i) -> uchar& {
            const qsizetype x = horizontal ? i : o;
            const qsizetype y = horizontal ? o : i;
            return bits[y * stride + x];
        };
        for (int i = 0; i < inner; ++i)
            line[static_cast<size_t>(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += (i >= 0 && i < inner) ? line[static_cast<size_t>(i)] : 0;
        for (int i = 0; i < inner; ++i) {
            at(i) = static_cast<uchar>(sum / window);
            const int add = i + radius + 1;
            const int drop = i - radius;
            sum +=
                (add < inner ? line[static_cast<size_t>(add)] : 0) - (drop >= 0 ? line[static_cast<size_t>(drop)] : 0);
        }
    }
}

} // namespace

namespace shadows {

int margin(qreal blur)
{
    return static_cast<int>(std::ceil(blur * 1.5)) + 1;
}

QImage roundedRect(const QSizeF& size, qreal cornerRadius, qreal blur, qreal devicePixelRatio)
{
    // The limit is in bytes, matching the cost given at insertion.
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    // Every input that changes the pixels must be part of the key, or one shadow would be returned
    // for another.
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(blur)
                            .arg(devicePixelRatio);
    if (QImage* hit = cache.object(key))
        return *hit;

    const int m = margin(blur);
    // A 100 x 40 rectangle with blur 10 at ratio 2 has a margin of 16 and so becomes 264 x 144
    // pixels.
    const QSize pixels = ((size + QSizeF(2 * m, 2 * m)) * devicePixelRatio).toSize();
    if (pixels.isEmpty() || pixels.width() > 8192 || pixels.height() > 8192)
        return {};
    QImage alpha(pixels, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(devicePixelRatio, devicePixelRatio);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(m, m), size), cornerRadius, cornerRadius);
        p.fillPath(path, Qt::black);
    }
    // Three box passes approximate a Gaussian whose sigma is half the design radius.
    const qreal sigma = blur * 0.5 * devicePixelRatio;
    // The square root is the width of one pass, and half of it the radius. Blur 10 at ratio 1
    // gives sigma 5 and radius 5, so three passes spread 15 pixels, within the margin of 16.
    const int box = qMax(0, static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0)));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, box, true);
        boxBlur(alpha, box, false);
    }
    // For black the premultiplied colour channels stay 0, so only the alpha has to be copied.
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* src = alpha.constScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x)
            dst[x] = qRgba(0, 0, 0, src[x]);
    }
    shadow.setDevicePixelRatio(devicePixelRatio);
    const qsizetype cost = shadow.sizeInBytes();
    // QCache owns the copy and deletes it at once when its cost exceeds the limit; the returned
    // image shares the pixels by reference count and stays valid either way.
    cache.insert(key, new QImage(shadow), cost);
    return shadow;
}

} // namespace shadows
