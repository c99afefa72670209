/*
 * Shows the placeholder with which a tool asks for a video: an illustration, a title, a hint and a
 * button. Hovering over it animates m_hover towards 1 and leaving takes it back to 0; each change
 * repaints the illustration, which asks illustrationScale() for its size through a callback. The
 * button emits chooseRequested and leaves the choosing to whoever is connected.
 */
#include "views/tools/ToolsEmptyState.h"

#include "ui/AccessibilitySettings.h"
#include "ui/AnimatedValue.h"
#include "ui/Decoration.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/QuietSurfaceLook.h"
#include "ui/ShadowCache.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/ToolsStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace {

constexpr qreal kCardWidth = 172;
constexpr qreal kCardHeight = 120;
constexpr qreal kCardRadius = 23;
constexpr qreal kBadgeSide = 48;
// Room around the stacked cards for what is drawn past them: the turned back card and the badge.
constexpr int kSideRoom = 18;
constexpr int kTopRoom = 12;
constexpr int kBottomPadding = 12;

// A video card leaning on a second one, with the tool's symbol as a badge on its bottom-right corner.
class SourceIllustration : public QWidget {
public:
    SourceIllustration(const QString& badgeSymbol, std::function<qreal()> scale, QWidget* parent)
        : QWidget(parent), m_badge(badgeSymbol), m_scale(std::move(scale))
    {
        // This makes 208 × 150: 172 plus 18 on each side, and 120 plus 12 above, 12 below and 6
        // spare. At a scale of 1.025 the badge's right edge reaches about 205.5 and its bottom
        // about 145.7, so both stay inside.
        setFixedSize(static_cast<int>(kCardWidth) + 2 * kSideRoom,
                     static_cast<int>(kCardHeight) + kTopRoom + kBottomPadding + 6);
        // The mouse passes through to the empty state, so the drawing takes no mouse events from
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        decoration::hideFromAccessibility(this);
        // Colours are read while painting, so a repaint is enough after a theme change.
        connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = Theme::shared();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRectF stack(kSideRoom, kTopRoom, kCardWidth, kCardHeight);
        // Scaling is centred on the cards plus the bottom padding, 6 px below the centre of the
        // cards alone: y 78 instead of 72.
        const QRectF laidOut = stack.adjusted(0, 0, 0, kBottomPadding);
        const qreal scale = m_scale();
        p.translate(laidOut.center());
        p.scale(scale, scale);
        p.translate(-laidOut.center());

        // Built at the origin so that both cards can share the path and place it by moving the
        // painter.
        QPainterPath card;
        card.addRoundedRect(QRectF(0, 0, kCardWidth, kCardHeight), kCardRadius, kCardRadius);

        // Back card: turned 7° counter-clockwise about its centre, then 7 left and 4 down.
        p.save();
        // Painter transforms apply last to first: the card is centred on the origin, turned there,
        // then moved into place. Without the centring it would turn about its top-left corner.
        p.translate(stack.center() + QPointF(-7, 4));
        p.rotate(-7);
        p.translate(-kCardWidth / 2, -kCardHeight / 2);
        p.fillPath(card, ToolsStyle::surface());
        p.restore();

        // Front card: window background, a hairline, the play symbol and a soft shadow.
        const QImage shadow = shadows::roundedRect(stack.size(), kCardRadius, 16, devicePixelRatioF());
        // The image is drawn m further out on the left and top to allow for its margin, then 8 px
        // lower. It comes before the front card, which covers its middle; save and restore keep
        // the low opacity off what follows.
        if (!shadow.isNull()) {
            const int m = shadows::margin(16);
            p.save();
            p.setOpacity(0.05);
            p.drawImage(stack.topLeft() + QPointF(-m, -m + 8), shadow);
            p.restore();
        }
        p.save();
        p.translate(stack.topLeft());
        p.fillPath(card, theme.windowBackground());
        p.setPen(QPen(ToolsStyle::border(), 1));
        p.setBrush(Qt::NoBrush);
        QPainterPath outline;
        // Insetting by half the pen width keeps the 1 px line inside the card's edge; the radius
        // shrinks by the same half to 22.5 so the curves stay parallel.
        outline.addRoundedRect(QRectF(0.5, 0.5, kCardWidth - 1, kCardHeight - 1), kCardRadius - 0.5, kCardRadius - 0.5);
        p.drawPath(outline);
        p.setPen(theme.primary(0.3));
        p.setFont(symbols::font(40, QFont::ExtraLight));
        p.drawText(QRectF(0, 0, kCardWidth, kCardHeight), Qt::AlignCenter,
                   symbols::glyph(QStringLiteral("play.rectangle")));
        p.restore();

        // Badge: the tool's symbol on a small quiet card over the bottom-right corner.
        const QRectF badge(stack.right() - kBadgeSide + 13, stack.bottom() - kBadgeSide + 12, kBadgeSide, kBadgeSide);
        const AccessibilitySettings& a11y = AccessibilitySettings::shared();
        paintQuietCard(p, badge, 15, looks::quietSurface(0, false, a11y.reduceMotion(), a11y.increaseContrast()), 0,
                       theme.isDark());
        p.setPen(theme.primary());
        p.setFont(symbols::font(19, QFont::Medium));
        p.drawText(badge, Qt::AlignCenter, symbols::glyph(m_badge));
    }

private:
    QString m_badge;
    std::function<qreal()> m_scale;
};

} // namespace

ToolsEmptyState::ToolsEmptyState(VideoTool tool, QWidget* parent) : QWidget(parent), m_hover(new AnimatedValue(this))
{
    setObjectName(QStringLiteral("toolsEmptyState"));
    setAttribute(Qt::WA_Hover);
    const bool merge = tool == VideoTool::merge;
    auto* layout = viewkit::column(this, 22, QMargins(24, 62, 24, 62));

    m_illustration = new SourceIllustration(
        videotool::symbol(tool), [this] { return illustrationScale(); }, this);
    m_illustration->setObjectName(QStringLiteral("sourceIllustration"));
    layout->addWidget(m_illustration, 0, Qt::AlignHCenter);
    connect(m_hover, &AnimatedValue::valueChanged, m_illustration, qOverload<>(&QWidget::update));

    // A column of its own keeps title and hint 7 px apart, closer than the 22 px between the main
    // blocks.
    auto* texts = new QWidget(this);
    auto* textColumn = viewkit::column(texts, 7);
    m_title = viewkit::text(merge ? QStringLiteral("Bring your clips together") : QStringLiteral("Start with a video"),
                            Theme::systemFont(20, QFont::DemiBold), viewkit::Tone::primary, texts);
    m_title->setObjectName(QStringLiteral("emptyTitle"));
    m_title->setAlignment(Qt::AlignHCenter);
    m_hint = viewkit::wrappingText(merge ? QStringLiteral("Choose two or more videos, then arrange their order.")
                                         : QStringLiteral("Choose a local or downloaded file to get started."),
                                   Theme::font(TextStyle::callout), viewkit::Tone::secondary, texts);
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setAlignment(Qt::AlignHCenter);
    ToolsStyle::paintQuiet(m_hint);
    textColumn->addWidget(m_title);
    textColumn->addWidget(m_hint);
    layout->addWidget(texts);

    m_choose = new PrimaryButton(merge ? QStringLiteral("Choose videos…") : QStringLiteral("Choose video…"), this);
    m_choose->setObjectName(QStringLiteral("chooseInputs"));
    m_choose->setAccessibleName(m_choose->text());
    layout->addWidget(m_choose, 0, Qt::AlignHCenter);
    connect(m_choose, &QAbstractButton::clicked, this, &ToolsEmptyState::chooseRequested);
}

// Turns hover progress into a scale: 0 gives 1, 0.5 gives 1.0125 and 1 gives 1.025.
qreal ToolsEmptyState::illustrationScale() const
{
    return 1.0 + 0.025 * m_hover->value();
}

void ToolsEmptyState::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ToolsEmptyState::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

// Reduce Motion is checked on each enter and leave, so a changed setting applies from the next
// one.
void ToolsEmptyState::setHovering(bool hovering)
{
    m_hovering = hovering;
    // Under Reduce Motion the illustration keeps its size.
    const qreal target = hovering && !AccessibilitySettings::shared().reduceMotion() ? 1.0 : 0.0;
    m_hover->animateTo(target, AccessibilitySettings::shared().animationDuration(200));
}
