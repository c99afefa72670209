/*
 * Lays out a centred welcome column with a footer below it and animates the column in on the first
 * show. AnimatedValue drives the motion: showEvent() starts it, and each valueChanged runs
 * applyAppearance(), which turns the progress into layout margins and opacity. A click on the
 * button and the Return key share one route, since keyPressEvent() clicks the button and the
 * button's signal runs the owner's closure.
 */
#include "app/OnboardingView.h"

#include "app/AppResources.h"
#include "ui/AccessibilitySettings.h"
#include "ui/AnimatedValue.h"
#include "ui/Decoration.h"
#include "ui/PrimaryButton.h"
#include "ui/QuietSurface.h"
#include "ui/SymbolView.h"
#include "ui/Symbols.h"
#include "ui/Theme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The 96 × 96 logo tile: the logo image, or the "arrow.down.circle.fill" symbol inset by 16 when the
// logo is missing; clipped to a rounded rectangle of radius 23.
class LogoTile : public QWidget {
public:
    explicit LogoTile(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(96, 96);
        decoration::hideFromAccessibility(this);
    }
    bool showsSymbol() const { return !appresources::logo().has_value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 23, 23);
        // The clip is set before either branch, so it rounds the corners of the image and bounds
        // the symbol alike.
        p.setClipPath(clip);
        if (const auto& logo = appresources::logo()) {
            // Fits the whole logo and centres what is left: a 200 × 100 image becomes 96 × 48 and
            // is drawn at (0, 24).
            const QSize fitted = logo->size().scaled(size(), Qt::KeepAspectRatio);
            const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
            p.drawPixmap(target, *logo);
            return;
        }
        p.setPen(Theme::shared().primary());
        // Leaves a 64 px square, so the font size below is 64 / 1.2, about 53.
        const QRectF inset = QRectF(rect()).adjusted(16, 16, -16, -16);
        p.setFont(symbols::font(inset.height() / 1.2));
        p.drawText(inset, Qt::AlignCenter, symbols::glyph(QStringLiteral("arrow.down.circle.fill")));
    }
};

QLabel* plainLabel(const QString& text, const QFont& font, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from guessing at rich text, so characters that look like markup are
    // shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QWidget* featureRow(const QString& symbol, const QString& title, const QString& detail, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    auto* icon = new SymbolView(symbol, 20, row);
    icon->setWeight(QFont::Medium);
    icon->setFixedWidth(30);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(plainLabel(title, Theme::systemFont(14, QFont::DemiBold), false, row));
    QLabel* detailLabel = plainLabel(detail, Theme::systemFont(12), true, row);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    layout->addLayout(texts, 1);
    // Joins both texts into one name, so the row itself can be announced as a whole.
    row->setAccessibleName(title + QStringLiteral(", ") + detail);
    return row;
}

} // namespace

OnboardingView::OnboardingView(std::function<void()> onContinue, QWidget* parent)
    : QWidget(parent), m_onContinue(std::move(onContinue)), m_progress(new AnimatedValue(this))
{
    setObjectName(QStringLiteral("onboarding"));
    setFocusPolicy(Qt::StrongFocus);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 0, 32, 0);
    outer->setSpacing(0);
    // This stretch and the equal one after the column share the spare height, which centres the
    // column in the space above the footer.
    outer->addStretch(1);
    outer->addSpacing(24);

    // The holder keeps the column's place; its margins move the column down while it appears.
    m_columnHolder = new QVBoxLayout();
    m_columnHolder->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(this);
    m_column->setMaximumWidth(410);
    // Maximum makes the size hint the upper limit for the height, so spare height goes to the
    // stretches and not into the column.
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(25);

    // Header.
    auto* header = new QVBoxLayout();
    header->setSpacing(15);
    m_logo = new LogoTile(m_column);
    header->addWidget(m_logo, 0, Qt::AlignHCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(8);
    QLabel* title =
        plainLabel(QStringLiteral("Welcome to Vantle"), Theme::systemFont(32, QFont::DemiBold), false, m_column);
    title->setAlignment(Qt::AlignHCenter);
    title->setAccessibleDescription(QStringLiteral("heading"));
    QLabel* promise =
        plainLabel(QStringLiteral("Your videos. A little simpler."), Theme::systemFont(16), true, m_column);
    promise->setAlignment(Qt::AlignHCenter);
    titles->addWidget(title);
    titles->addWidget(promise);
    header->addLayout(titles);
    column->addLayout(header);

    // Feature card.
    auto* card = new QuietSurface(20, false, m_column);
    auto* features = new QVBoxLayout(card);
    features->setContentsMargins(24, 24, 24, 24);
    features->setSpacing(19);
    features->addWidget(featureRow(QStringLiteral("arrow.down.to.line"), QStringLiteral("Paste. Pick. Download."),
                                   QStringLiteral("Save a video or just the audio from a link."), card));
    features->addWidget(featureRow(QStringLiteral("slider.horizontal.3"), QStringLiteral("Make it yours."),
                                   QStringLiteral("Convert, trim, resize, and more in one place."), card));
    features->addWidget(featureRow(QStringLiteral("square.stack"), QStringLiteral("Keep your favorites ready."),
                                   QStringLiteral("Save your download preferences as Recipes."), card));
    column->addWidget(card);

    // Button.
    m_button = new PrimaryButton(QStringLiteral("Get started"), m_column);
    m_button->setSymbol(QStringLiteral("arrow.right"), LookButton::SymbolPlacement::trailing);
    m_button->setLabelSpacing(9);
    m_button->setFullWidth(true);
    m_button->setDefault(true);
    connect(m_button, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view built without a closure simply does
        // nothing here.
        if (m_onContinue)
            m_onContinue();
    });
    column->addWidget(m_button);

    auto* centred = new QHBoxLayout();
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // With 100 parts against 1 on either side, the column takes nearly all the width until it
    // reaches its 410 limit. Beyond that the side stretches split the rest: 610 px inside the
    // margins leaves 100 on either side.
    centred->addWidget(m_column, 100);
    centred->addStretch(1);
    m_columnHolder->addLayout(centred);
    outer->addLayout(m_columnHolder);
    outer->addSpacing(24);
    outer->addStretch(1);

    QLabel* footer =
        plainLabel(QStringLiteral("Made with ❤️ by Tessary"), Theme::font(TextStyle::caption), true, this);
    footer->setAlignment(Qt::AlignHCenter);
    outer->addWidget(footer);
    outer->addSpacing(24);

    connect(m_progress, &AnimatedValue::valueChanged, this, &OnboardingView::applyAppearance);
    // The signal reports changes only, so the starting look has to be applied once by hand before
    // the view is first painted.
    applyAppearance();
}

qreal OnboardingView::appearOffset() const
{
    // Reduce Motion removes the movement only; appearOpacity() still follows the progress value.
    if (AccessibilitySettings::shared().reduceMotion())
        return 0;
    // Falls from 8 to 0 as the progress goes from 0 to 1; at 0.25 the column stands 6 px low.
    return 8.0 * (1.0 - m_progress->value());
}

qreal OnboardingView::appearOpacity() const
{
    return m_progress->value();
}

void OnboardingView::applyAppearance()
{
    const int offset = qRound(appearOffset());
    // Top and bottom margins add up to 8 at every step, so the holder keeps its height and nothing
    // around it shifts. An offset of 6 gives margins of 6 and 2, and the resting place has 0 and
    // 8.
    m_columnHolder->setContentsMargins(0, offset, 0, 8 - offset);
    const qreal opacity = appearOpacity();
    if (opacity >= 1.0) {
        // Passing null deletes the installed effect, so the finished column is painted directly
        // and not through an offscreen image.
        m_column->setGraphicsEffect(nullptr);
        return;
    }
    // Later steps reuse the effect made by the first one. The widget owns it once it is installed,
    // so no pointer is kept in the class.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_column->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_column);
        m_column->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

void OnboardingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the view is hidden and shown; the flag limits the focus
    // change and the animation to the first.
    if (m_appeared)
        return;
    m_appeared = true;
    // Key events go to the focused widget, so the view takes the focus for Return to reach
    // keyPressEvent().
    setFocus(Qt::OtherFocusReason);
    m_progress->animateTo(1.0, AccessibilitySettings::shared().animationDuration(300));
}

void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    // Qt reports the main Return key and the keypad's Enter as different keys, so both are
    // checked.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() emits the same clicked signal as the mouse and does nothing while the button is
        // disabled.
        m_button->click();
        event->accept();
        return;
    }
    // The base class ignores keys it has no use for, which lets them travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::shared().windowBackground());
}
