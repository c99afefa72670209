/*
 * Fetches a picture over HTTP or HTTPS and paints it cropped to a rounded rectangle, with a play
 * glyph while there is none. setUrl drops the old picture and request, then starts the next; its
 * finished handler stores the decoded pixmap and asks for the repaint that shows it. m_reply marks
 * the request in progress, which is how a repeated address is told from one whose load has failed.
 */
#include "app/ThumbnailView.h"

#include "app/Palette.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qint64 kMaximumImageBytes = 8 * 1024 * 1024;

QNetworkAccessManager& network()
{
    static QNetworkAccessManager* manager = [] {
        auto* m = new QNetworkAccessManager();
        // Redirects from http to https are followed; one from https down to http ends in an error.
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

} // namespace

ThumbnailView::ThumbnailView(const std::optional<QUrl>& url, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_cornerRadius(cornerRadius)
{
    setAccessibleName(QString());
    setUrl(url);
}

ThumbnailView::~ThumbnailView()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void ThumbnailView::setUrl(const std::optional<QUrl>& url)
{
    // After a failed load there is neither a picture nor a reply, so setting the same address
    // again retries it.
    if (url == m_url && (hasImage() || m_reply))
        return;
    m_url = url;
    m_image = QPixmap();
    if (m_reply) {
        // Disconnected first, because abort() emits finished and the old handler would run in the
        // middle of this change.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    update();
    if (!url || !url->isValid() || (url->scheme() != QLatin1String("https") && url->scheme() != QLatin1String("http")))
        return;
    QNetworkRequest request(*url);
    request.setTransferTimeout(30000);
    m_reply = network().get(request);
    QNetworkReply* reply = m_reply;
    // Counts what has arrived, so the limit holds without a declared length.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaximumImageBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_reply == reply)
            m_reply = nullptr;
        if (reply->error() != QNetworkReply::NoError)
            return;
        QPixmap image;
        if (image.loadFromData(reply->readAll())) {
            m_image = image;
            update();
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
        // A 400x200 picture in a 100x100 view scales to 200x100 and is drawn at x = -50, losing 50
        // px on either side.
        const QSize filled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawPixmap(QRect(QPoint((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled), m_image);
        return;
    }
    p.fillRect(rect(), palette::panel());
    p.setPen(Theme::shared().tertiaryText());
    p.setFont(symbols::font(22));
    p.drawText(rect(), Qt::AlignCenter, symbols::glyph(QStringLiteral("play.fill")));
}
