/*
 * Builds the About panel once, in its constructor, as a single column from the logo down to the
 * link. The version text and the logo are read at that moment and not followed afterwards; only
 * the link's colour is renewed, when the theme changes. A click on the link hands the address from
 * makerUrl() to the desktop services.
 */
#include "pages/AboutPanel.h"

#include "app/AppResources.h"
#include "app/AppUpdateController.h"
#include "pages/PageKit.h"
#include "platform/DesktopServices.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using pagekit::Tone;

namespace {

// The logo drawn into a rounded square, scaled to fit.
class LogoView : public QWidget {
public:
    LogoView(const QPixmap& logo, QWidget* parent) : QWidget(parent), m_logo(logo) { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 16, 16);
        p.setClipPath(clip);
        // Keeps the proportions and centres the result: a 200 × 100 logo becomes 64 × 32 and is
        // drawn at x 0, y (64 - 32) / 2 = 16. Only the ratio of the pixmap's sides counts, so its
        // resolution does not matter.
        const QSize fitted = m_logo.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawPixmap(QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), m_logo);
    }

private:
    QPixmap m_logo;
};

} // namespace

AboutPanel::AboutPanel(AppUpdateController* updates, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutPanel"));
    setAccessibleName(QStringLiteral("About"));
    auto* column = pagekit::column(this, 16, QMargins(24, 24, 24, 24));
    column->setAlignment(Qt::AlignTop);
    // Without a logo no view is created, and the column starts with the name.
    if (const std::optional<QPixmap>& logo = appresources::logo()) {
        auto* view = new LogoView(*logo, this);
        view->setObjectName(QStringLiteral("aboutLogo"));
        column->addWidget(view, 0, Qt::AlignLeft);
    }
    auto* names = new QWidget(this);
    auto* namesColumn = pagekit::column(names, 6);
    namesColumn->addWidget(
        pagekit::text(QStringLiteral("Vantle"), Theme::systemFont(26, QFont::DemiBold), Tone::primary, names));
    // updates may be null; the label is still created, with no text, so versionLabel() has a
    // widget to return.
    m_version = pagekit::text(updates ? updates->versionLabel() : QString(), Theme::font(TextStyle::caption),
                              Tone::secondary, names);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    namesColumn->addWidget(m_version);
    column->addWidget(names);
    column->addWidget(pagekit::wrappingText(QStringLiteral("A little less work. A little more video."),
                                            Theme::font(TextStyle::callout), Tone::secondary, this));
    column->addWidget(pagekit::divider(this));
    auto* link = new QPushButton(QStringLiteral("Visit Tessary"), this);
    link->setObjectName(QStringLiteral("visitMaker"));
    link->setAccessibleName(QStringLiteral("Visit Tessary"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(Theme::font(TextStyle::callout));
    link->setToolTip(makerUrl().toString());
    // A link: the accent colour, no frame and no padding, so its text starts at the column's edge.
    const auto styleLink = [link] {
        // The colour is fixed in the style sheet text, so the sheet has to be built again for each
        // theme change.
        link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; margin: 0; text-align: left; "
                                           "background: transparent; color: %1; }")
                                .arg(Theme::shared().blue().name()));
    };
    styleLink();
    // The link is the context object, so the connection ends with it and the captured pointer is
    // not used after its deletion.
    connect(&Theme::shared(), &Theme::changed, link, styleLink);
    connect(link, &QAbstractButton::clicked, this, [] { platform::DesktopServices::shared().openUrl(makerUrl()); });
    column->addWidget(link, 0, Qt::AlignLeft);
    column->addStretch(1);
}

QUrl AboutPanel::makerUrl()
{
    // The macro must expand to a string literal, because QStringLiteral builds the text at compile
    // time.
    return QUrl(QStringLiteral(VANTLE_MAKER_URL));
}
