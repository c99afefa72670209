/*
 * Tracks hover and press as eased values from 0 to 1 and draws a centred label with an optional
 * symbol or busy ring. Pointer events and the pressed and released signals set the targets of two
 * AnimatedValues, whose ticks repaint the button. The busy ring takes the symbol's place and is
 * turned by an animation made on first need. labelSizeHint() and paintLabel() work out the
 * symbol's side and spacing separately, so a change to one must be made in the other.
 */
#include "ui/LookButton.h"

#include "ui/AccessibilitySettings.h"
#include "ui/AnimatedValue.h"
#include "ui/Looks.h"
#include "ui/Symbols.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

LookButton::LookButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_hover(new AnimatedValue(this)), m_press(new AnimatedValue(this))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // Inside a QDialog a push button is otherwise auto-default, and Enter could click it.
    setAutoDefault(false);
    setFocusPolicy(Qt::TabFocus);
    connect(m_hover, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(m_press, &AnimatedValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::pressed, this, &LookButton::syncPressed);
    connect(this, &QAbstractButton::released, this, &LookButton::syncPressed);
    // Reduce Motion can change while the button is busy, so the turning has to start or stop at
    // that moment too.
    connect(&AccessibilitySettings::shared(), &AccessibilitySettings::changed, this, [this] {
        syncBusyMotion();
        update();
    });
}

void LookButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    syncBusyMotion();
    // The busy ring takes up room even when no symbol is set, so the size hint can change.
    updateGeometry();
    update();
}

void LookButton::syncBusyMotion()
{
    const bool moving = m_busy && !AccessibilitySettings::shared().reduceMotion();
    if (!moving) {
        if (m_busyTurn)
            m_busyTurn->stop();
        // With the angle back at 0, a busy button under Reduce Motion shows a still arc starting
        // at twelve o'clock.
        m_busyAngle = 0;
        return;
    }
    if (!m_busyTurn) {
        m_busyTurn = new QVariantAnimation(this);
        m_busyTurn->setStartValue(0.0);
        m_busyTurn->setEndValue(360.0);
        m_busyTurn->setDuration(900);
        m_busyTurn->setLoopCount(-1);
        connect(m_busyTurn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_busyAngle = value.toReal();
            update();
        });
    }
    // Settings changes also lead here, so an arc that is already turning is left alone.
    if (m_busyTurn->state() != QAbstractAnimation::Running)
        m_busyTurn->start();
}

// A growing m_busyAngle turns the arc clockwise: at 90 the start is (90 - 90) * 16 = 0, three
// o'clock. The negative span runs clockwise over 100 degrees.
void LookButton::drawBusyIndicator(QPainter& p, const QRectF& square, const QColor& color) const
{
    // A faint ring with a brighter arc a quarter of the way round it; the arc turns while the button is busy.
    const qreal pen = qMax<qreal>(1.5, square.width() / 8);
    const QRectF ring = square.adjusted(pen, pen, -pen, -pen);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    QColor track = color;
    // Scaling the colour's own alpha keeps the track fainter than the arc even when the label
    // colour is translucent.
    track.setAlphaF(color.alphaF() * 0.3);
    p.setPen(QPen(track, pen));
    p.drawEllipse(ring);
    p.setPen(QPen(color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise from three o'clock in 1/16 degree; the arc starts at twelve.
    p.drawArc(ring, qRound((90 - m_busyAngle) * 16), -100 * 16);
    p.restore();
}

void LookButton::setSymbol(const QString& name, SymbolPlacement placement)
{
    m_symbol = name;
    m_placement = placement;
    updateGeometry();
    update();
}

void LookButton::setLabelSpacing(int spacing)
{
    m_spacing = spacing;
    updateGeometry();
    update();
}

void LookButton::setFullWidth(bool fullWidth)
{
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

qreal LookButton::hoverProgress() const
{
    return m_hover->value();
}

qreal LookButton::pressProgress() const
{
    return m_press->value();
}

QSize LookButton::labelSizeHint() const
{
    const QFontMetricsF fm(font());
    qreal width = fm.horizontalAdvance(text());
    qreal height = fm.height();
    if (!m_symbol.isEmpty() || m_busy) {
        // pixelSize() is -1 for a font sized in points, hence the fallback to the line height. A
        // 13-pixel font gives a side of 15.6.
        const qreal side = font().pixelSize() > 0 ? font().pixelSize() * 1.2 : fm.height();
        width += side + (text().isEmpty() ? 0 : m_spacing);
        height = qMax(height, side);
    }
    // toSize() rounds to the nearest integer and may lose part of a pixel; the extra one makes up
    // for it, so a width of 80.4 becomes 81.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

QSize LookButton::sizeHint() const
{
    const QMargins pad = padding();
    const QMargins outer = outerMargins();
    const QSize label = labelSizeHint();
    return {label.width() + pad.left() + pad.right() + outer.left() + outer.right(),
            label.height() + pad.top() + pad.bottom() + outer.top() + outer.bottom()};
}

QSize LookButton::minimumSizeHint() const
{
    return sizeHint();
}

// Scales about the centre of the block. The offset is applied before the scale, so it is not
// scaled itself. The painter keeps the changed state, so a caller that draws anything else
// afterwards has to save and restore it.
void LookButton::applyBlockTransform(QPainter& painter, qreal opacity, qreal offsetY, qreal scale) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(opacity);
    const QRectF block = blockRect();
    painter.translate(block.center() + QPointF(0, offsetY));
    painter.scale(scale, scale);
    painter.translate(-block.center());
}

QRectF LookButton::blockRect() const
{
    const QMargins outer = outerMargins();
    return QRectF(rect()).adjusted(outer.left(), outer.top(), -outer.right(), -outer.bottom());
}

void LookButton::paintLabel(QPainter& p, const QRectF& area, const QColor& color)
{
    const QFontMetricsF fm(font());
    const qreal textWidth = fm.horizontalAdvance(text());
    const qreal side = font().pixelSize() > 0 ? font().pixelSize() * 1.2 : fm.height();
    const bool hasSymbol = !m_symbol.isEmpty() || m_busy;
    const qreal total = textWidth + (hasSymbol ? side + (text().isEmpty() ? 0 : m_spacing) : 0);
    // x is a running left edge that each drawn part moves on. With text 60, side 15.6 and spacing
    // 6 the total is 81.6, so around a centre of 100 drawing starts at 59.2 and text after a
    // leading symbol at 80.8.
    qreal x = area.center().x() - total / 2;
    p.setPen(color);
    auto drawSymbol = [&] {
        const QRectF square(x, area.center().y() - side / 2, side, side);
        if (m_busy) {
            drawBusyIndicator(p, square.adjusted(side * 0.1, side * 0.1, -side * 0.1, -side * 0.1), color);
        } else {
            // Dividing by 1.2 undoes the enlargement of the box, so a 15.6 side draws the glyph at
            // 13 pixels, the size of the text.
            p.setFont(symbols::font(side / 1.2, font().weight()));
            p.drawText(square, Qt::AlignCenter, symbols::glyph(m_symbol));
        }
        x += side + (text().isEmpty() ? 0 : m_spacing);
    };
    // The busy ring goes in front of the text whatever the placement; the trailing branch below
    // excludes it, so it is not drawn twice.
    if (hasSymbol && (m_placement == SymbolPlacement::leading || m_busy))
        drawSymbol();
    // drawSymbol() may have left the symbol font on the painter.
    p.setFont(font());
    p.drawText(QRectF(x, area.top(), textWidth + 1, area.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    x += textWidth + (hasSymbol ? m_spacing : 0);
    if (hasSymbol && m_placement == SymbolPlacement::trailing && !m_busy)
        drawSymbol();
}

bool LookButton::event(QEvent* e)
{
    // Keep following the pointer while disabled: Qt still tells a disabled widget about enter and leave.
    switch (e->type()) {
    case QEvent::HoverEnter:
        // One entry of the pointer can arrive both here and in enterEvent(); the flag keeps the
        // second from asking for the animation again.
        if (!m_hovered) {
            m_hovered = true;
            m_hover->animateTo(1.0, AccessibilitySettings::shared().animationDuration(looks::kButtonAnimationMs));
        }
        break;
    case QEvent::HoverLeave:
        if (m_hovered) {
            m_hovered = false;
            m_hover->animateTo(0.0, AccessibilitySettings::shared().animationDuration(looks::kButtonAnimationMs));
        }
        break;
    default:
        break;
    }
    return QPushButton::event(e);
}

void LookButton::enterEvent(QEnterEvent* e)
{
    QPushButton::enterEvent(e);
    m_hovered = true;
    // If the hover event has already started this animation, animateTo() sees the same target and
    // lets it run on.
    m_hover->animateTo(1.0, AccessibilitySettings::shared().animationDuration(looks::kButtonAnimationMs));
}

void LookButton::leaveEvent(QEvent* e)
{
    QPushButton::leaveEvent(e);
    m_hovered = false;
    m_hover->animateTo(0.0, AccessibilitySettings::shared().animationDuration(looks::kButtonAnimationMs));
}

// Reads isDown() instead of relying on which signal came, so one slot serves both. Under Reduce
// Motion the duration is 0 and the value jumps.
void LookButton::syncPressed()
{
    m_press->animateTo(isDown() ? 1.0 : 0.0,
                       AccessibilitySettings::shared().animationDuration(looks::kButtonAnimationMs));
}
