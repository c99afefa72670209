/*
 * Loads one remote image at a time and paints it cropped to the widget, or a placeholder while
 * there is none. setUrl clears the old image, drops the request in progress and starts a new one;
 * when that finishes without error and decodes, the image is stored and imageLoaded is emitted.
 * The pending reply pointer links these steps: it is null when nothing is loading, and only the
 * reply it points to may deliver an image.
 */
#include "ui/ThumbnailView.h"

#include "ui/Decoration.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

namespace {

// This is 8,388,608 bytes, compared with the bytes received so far each time the download reports
// progress.
constexpr qint64 kMaximumImageBytes = 8 * 1024 * 1024;

} // namespace

// Made on first use and never deleted. Its redirect policy refuses to go from https to http.
QNetworkAccessManager& ThumbnailView::networkAccess()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

ThumbnailView::ThumbnailView(const std::optional<QUrl>& url, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius)
{
    decoration::hideFromAccessibility(this);
    setUrl(url);
}

// The reply is a child of the shared manager, not of this view, so it would outlive the view if it
// were not dropped here.
ThumbnailView::~ThumbnailView()
{
    dropReply();
}

// Order matters: abort emits finished at once, so the pointer is cleared and the view's handlers
// are disconnected first. That also removes the handler that would have deleted the reply, hence
// the deleteLater here.
void ThumbnailView::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void ThumbnailView::setPlaceholder(const QColor& fill, const QString& symbol, int symbolSize, const QColor& symbolColor)
{
    m_placeholderFill = fill;
    m_placeholderSymbol = symbol;
    m_placeholderSymbolSize = symbolSize;
    m_placeholderSymbolColor = symbolColor;
    update();
}

void ThumbnailView::setPlaceholderSymbolVisible(bool visible)
{
    if (m_placeholderSymbolVisible == visible)
        return;
    m_placeholderSymbolVisible = visible;
    update();
}

void ThumbnailView::setUrl(const std::optional<QUrl>& url)
{
    // The same URL is left alone while its image is shown or on its way, but after a failed load
    // setting it again makes a new attempt.
    if (url == m_url && (hasImage() || m_reply))
        return;
    m_url = url;
    m_image = QPixmap();
    dropReply();
    update();
    if (!url || !url->isValid() || (url->scheme() != QLatin1String("https") && url->scheme() != QLatin1String("http")))
        return;
    QNetworkRequest request(*url);
    // Ends the request when no data has moved for 30 seconds; it then finishes with an error and
    // the placeholder stays.
    request.setTransferTimeout(30000);
    m_reply = networkAccess().get(request);
    QNetworkReply* reply = m_reply;
    // Aborting makes the reply finish with an error, so the handler below does the tidying up.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaximumImageBytes)
            reply->abort();
    });
    // Deleting the reply is scheduled before any early return, so each path releases it. The
    // pointer is cleared before the signal, so isLoading is already false for listeners. Data that
    // does not decode leaves the placeholder and emits nothing.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_reply != reply)
            return;
        m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError)
            return;
        QPixmap image;
        if (image.loadFromData(reply->readAll())) {
            m_image = image;
            update();
            Q_EMIT imageLoaded();
        }
    });
}

void ThumbnailView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
    p.setClipPath(clip);
    if (!m_image.isNull()) {
        // Scales until both sides are covered and centres the excess, which the clip cuts off. A
        // 480 x 360 image in a 160 x 90 view becomes 160 x 120 at y = -15, losing 15 pixels at top
        // and bottom.
        const QSize filled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled), m_image);
        return;
    }
    // The default placeholder: the main window's faint panel fill (the primary colour at 0.035).
    p.fillRect(rect(), m_placeholderFill.isValid() ? m_placeholderFill : Theme::shared().primary(0.035));
    if (!m_placeholderSymbolVisible)
        return;
    p.setPen(m_placeholderSymbolColor.isValid() ? m_placeholderSymbolColor : Theme::shared().tertiaryText());
    p.setFont(symbols::font(m_placeholderSymbolSize));
    p.drawText(rect(), Qt::AlignCenter, symbols::glyph(m_placeholderSymbol));
}
