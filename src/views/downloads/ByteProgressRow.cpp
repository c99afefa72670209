/*
 * Draws one part's progress as a heading, a bar and an optional line of details, and glides the
 * numbers between updates. setStage keeps the newest stage as the target, while painting reads a
 * shown copy whose byte counts move from where they stood towards it. A second, endless animation
 * sweeps a segment along the bar while the total is unknown. Assistive technology gets the
 * target's numbers, not the ones in between. The formatting itself comes from the byteprogress
 * functions.
 */
#include "views/downloads/ByteProgressRow.h"

#include "ui/AccessibilitySettings.h"
#include "ui/Theme.h"
#include "views/downloads/ByteProgress.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {

constexpr int kBarHeight = 6;
// sizeHint and paintEvent both add up their heights from these values and the two fonts below, so
// the row has exactly the height it paints.
constexpr int kSpacing = 7;

QFont headingFont()
{
    return Theme::font(TextStyle::caption, QFont::Medium);
}

QFont detailsFont()
{
    return Theme::systemFont(10);
}

// The row as one element: the part's name, the progress as its value; the texts drawn inside are not
// separate elements.
class ByteProgressAccessible : public QAccessibleWidget {
public:
    explicit ByteProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}
    QString text(QAccessible::Text type) const override
    {
        // The cast holds because accessibleFactory creates this object only for the
        // ByteProgressRow class name.
        auto* row = static_cast<ByteProgressRow*>(widget());
        switch (type) {
        case QAccessible::Name:
            return row->stage().title;
        case QAccessible::Value:
        case QAccessible::Description:
            return row->accessibilityValue();
        default:
            return QAccessibleWidget::text(type);
        }
    }
};

// Qt asks each installed factory by class name, and null leaves the object to the others. The text
// must match the class's meta-object name, so renaming the class means changing it here.
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("ByteProgressRow") && object && object->isWidgetType())
        return new ByteProgressAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

ByteProgressRow::ByteProgressRow(QWidget* parent)
    : QWidget(parent), m_glide(new QVariantAnimation(this)), m_sweep(new QVariantAnimation(this))
{
    // The static runs its initialiser once, so the factory is installed with the first row and not
    // again for each later one.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("byteRow"));
    // The fixed vertical policy holds the row at its size hint, so setStage has to call
    // updateGeometry when the details line comes or goes.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_glide->setDuration(120);
    m_glide->setStartValue(0.0);
    m_glide->setEndValue(1.0);
    m_glide->setEasingCurve(QEasingCurve::Linear);
    // Moves only the two byte counts, in proportion to time: from 10 to 20, halfway through the
    // 120 ms, shows 15.
    connect(m_glide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        m_shown.downloadedBytes = m_from.downloadedBytes + (m_target.downloadedBytes - m_from.downloadedBytes) * t;
        m_shown.totalBytes = m_from.totalBytes + (m_target.totalBytes - m_from.totalBytes) * t;
        update();
    });
    m_sweep->setDuration(1200);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setLoopCount(-1);
    // The sweep needs only a repaint, since paintEvent reads its current value itself.
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ByteProgressRow::setStage(const QueueRowStage& stage)
{
    if (stage == m_target && m_shown.title == stage.title)
        return;
    // Both flags compare with the old target, so they are taken before it is overwritten. An empty
    // title there marks a row that has had no stage yet, whose first counts appear without a
    // glide.
    const bool pairChanged =
        stage.downloadedBytes != m_target.downloadedBytes || stage.totalBytes != m_target.totalBytes;
    const bool first = m_target.title.isEmpty();
    m_from = m_shown;
    m_target = stage;
    // Everything but the two byte counts takes the new values at once.
    const double downloaded = m_shown.downloadedBytes;
    const double total = m_shown.totalBytes;
    m_shown = stage;
    // The glide starts from the counts on screen, even in the middle of an earlier one: at 15 on
    // the way to 20, a new target of 30 glides from 15 to 30. Stopping first is needed because
    // start does nothing on a running animation.
    if (pairChanged && !first && !AccessibilitySettings::shared().reduceMotion() && isVisible()) {
        m_shown.downloadedBytes = downloaded;
        m_shown.totalBytes = total;
        m_from.downloadedBytes = downloaded;
        m_from.totalBytes = total;
        m_glide->stop();
        m_glide->start();
    } else {
        // The shown stage already holds the new counts here, so stopping keeps an unfinished glide
        // from writing over them.
        m_glide->stop();
    }
    const bool sweeping = byteprogress::bar(m_shown) == byteprogress::Bar::indeterminate &&
                          !AccessibilitySettings::shared().reduceMotion();
    // A sweep already running is left alone, so frequent updates do not throw the segment back to
    // the start.
    if (sweeping && m_sweep->state() != QAbstractAnimation::Running)
        m_sweep->start();
    else if (!sweeping)
        m_sweep->stop();
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, accessibilityValue());
        QAccessible::updateAccessibility(&event);
    }
}

QString ByteProgressRow::stateText() const
{
    return byteprogress::stateText(m_shown);
}

QString ByteProgressRow::detailsText() const
{
    if (!byteprogress::showsDetails(m_shown))
        return QString();
    const QString trailing = byteprogress::detailsTrailing(m_shown);
    return trailing.isEmpty() ? byteprogress::detailsLeading(m_shown)
                              : byteprogress::detailsLeading(m_shown) + QStringLiteral("  ") + trailing;
}

// Reads the target, so a screen reader hears the real numbers while the drawn ones are still
// gliding.
QString ByteProgressRow::accessibilityValue() const
{
    return byteprogress::accessibilityValue(m_target);
}

// With both fonts 12 pixels high, a waiting part needs 12 + 7 + 6 = 25 and one with details 25 + 7
// + 12 = 44.
QSize ByteProgressRow::sizeHint() const
{
    const int heading = QFontMetrics(headingFont()).height();
    int height = heading + kSpacing + kBarHeight;
    if (byteprogress::showsDetails(m_shown))
        height += kSpacing + QFontMetrics(detailsFont()).height();
    return {200, height};
}

QSize ByteProgressRow::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

void ByteProgressRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::shared();
    const QRectF area = rect();
    const QFontMetrics heading(headingFont());

    // Heading: name, and the state on the right.
    p.setFont(headingFont());
    p.setPen(theme.primary());
    const QRectF headingRect(0, 0, area.width(), heading.height());
    p.drawText(headingRect, Qt::AlignLeft | Qt::AlignVCenter, m_shown.title);
    p.setPen(theme.secondaryText());
    p.drawText(headingRect, Qt::AlignRight | Qt::AlignVCenter, stateText());

    // Bar.
    const QRectF track(0, heading.height() + kSpacing, area.width(), kBarHeight);
    QPainterPath trackShape;
    trackShape.addRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
    p.fillPath(trackShape, theme.primary(0.1));
    switch (byteprogress::bar(m_shown)) {
    case byteprogress::Bar::filled: {
        const double width = track.width() * byteprogress::fillFraction(m_shown);
        if (width > 0) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(track.x(), track.y(), width, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
            p.fillPath(fill, theme.primary());
        }
        break;
    }
    case byteprogress::Bar::indeterminate: {
        const double segment = track.width() * 0.3;
        const double phase =
            m_sweep->state() == QAbstractAnimation::Running ? m_sweep->currentValue().toDouble() : 0.35;
        // Phase 0 puts the segment just left of the track and phase 1 just right of it, so the
        // jump between loops is not seen. With a track of 200 the segment is 60 and x runs from
        // -60 to 200. When no sweep runs, as with Reduce Motion, the fixed phase 0.35 rests it at
        // 31.
        const double x = track.x() - segment + (track.width() + segment) * phase;
        QPainterPath fill;
        fill.addRoundedRect(QRectF(x, track.y(), segment, kBarHeight), kBarHeight / 2.0, kBarHeight / 2.0);
        p.save();
        // The clip hides the part of the segment outside the track; save and restore keep it from
        // also cutting off the details below.
        p.setClipPath(trackShape);
        p.fillPath(fill, theme.primary());
        p.restore();
        break;
    }
    case byteprogress::Bar::track:
        break;
    }

    // Details.
    if (byteprogress::showsDetails(m_shown)) {
        QFont font = detailsFont();
        p.setFont(font);
        p.setPen(theme.secondaryText());
        const QFontMetrics metrics(font);
        const QRectF line(0, track.bottom() + kSpacing, area.width(), metrics.height());
        const QString trailing = byteprogress::detailsTrailing(m_shown);
        const int trailingWidth = trailing.isEmpty() ? 0 : metrics.horizontalAdvance(trailing);
        if (!trailing.isEmpty())
            p.drawText(line, Qt::AlignRight | Qt::AlignVCenter, trailing);
        // The right-hand text keeps its full width and the left one is shortened to what remains,
        // less a gap of 8: 200 wide with 70 taken leaves 122. On a very narrow row the result can
        // be negative, so it is held at 0.
        const int room = int(line.width()) - (trailing.isEmpty() ? 0 : trailingWidth + 8);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(byteprogress::detailsLeading(m_shown), Qt::ElideRight, qMax(0, room)));
    }
}
