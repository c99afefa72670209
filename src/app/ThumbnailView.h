#pragma once

#include <QPixmap>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkReply;

// A remote video thumbnail, filled into the frame the caller gives and clipped to a rounded rectangle.
// Until an image has loaded, when loading fails and without a URL it shows the placeholder: the panel
// fill under the "play.fill" symbol.
class ThumbnailView : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailView(const std::optional<QUrl>& url = std::nullopt, qreal cornerRadius = 10,
                           QWidget* parent = nullptr);
    ~ThumbnailView() override;

    void setUrl(const std::optional<QUrl>& url);
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QUrl> m_url;
    qreal m_cornerRadius;
    QPixmap m_image;
    QNetworkReply* m_reply = nullptr;
};
