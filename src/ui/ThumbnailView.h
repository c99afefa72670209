#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// A remote video thumbnail (http and https only), filled into the frame the caller gives and clipped to a
// rounded rectangle. Until an image has loaded, when loading fails and without a URL it shows the
// placeholder: by default the faint panel fill under the "play.fill" symbol; setPlaceholder changes it.
//
// Every network reply is deleted once it has finished or been aborted (a new URL, or the view going).
class ThumbnailView : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailView(const std::optional<QUrl>& url = std::nullopt, qreal cornerRadius = 10,
                           QWidget* parent = nullptr);
    ~ThumbnailView() override;

    void setUrl(const std::optional<QUrl>& url);
    const std::optional<QUrl>& url() const { return m_url; }
    bool hasImage() const { return !m_image.isNull(); }
    // A request is on its way.
    bool isLoading() const { return m_reply != nullptr; }

    // The placeholder's fill and symbol (an invalid fill colour keeps the default one).
    void setPlaceholder(const QColor& fill, const QString& symbol, int symbolSize, const QColor& symbolColor);
    // Hides the placeholder's symbol (for example while a spinner stands in its place).
    void setPlaceholderSymbolVisible(bool visible);

    // The network access every thumbnail shares (its replies are its children).
    static QNetworkAccessManager& networkAccess();

Q_SIGNALS:
    // An image arrived and is shown.
    void imageLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void dropReply();

    std::optional<QUrl> m_url;
    qreal m_cornerRadius;
    QPixmap m_image;
    QNetworkReply* m_reply = nullptr;
    QColor m_placeholderFill;
    QString m_placeholderSymbol = QStringLiteral("play.fill");
    int m_placeholderSymbolSize = 22;
    QColor m_placeholderSymbolColor;
    bool m_placeholderSymbolVisible = true;
};
