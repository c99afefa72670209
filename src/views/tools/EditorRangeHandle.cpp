/*
 * Draws one draggable boundary of the timeline strip and offers it to assistive technology as a
 * slider. The handle keeps no time of its own: it reads the strip's range, and mouse, arrow keys
 * and accessible actions all end in the strip's dragHandle or adjustHandle, which only emit a
 * request. The boundary moves when the owner answers with setRange; the refresh that follows
 * places the handle and calls announceTime.
 */
#include "views/tools/EditorRangeHandle.h"

#include "editor/VideoEditorModel.h"
#include "ui/Theme.h"
#include "views/tools/EditorGeometry.h"
#include "views/tools/EditorTimelineStrip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Seconds per step, shared by the arrow keys, the accessible actions and the reported minimum
// step, so the three agree.
constexpr double kStep = 0.1;

// The handle as a slider: its value is the boundary's time, the increase and decrease actions move it
// by one step. Nothing pauses or moves the player here.
class RangeHandleAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit RangeHandleAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Slider) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return editorgeometry::editorTime(handle()->time());
        return QAccessibleWidget::text(type);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: with two base classes the value interface sits at its own address
        // inside the object, and a void pointer to anything else would be read wrongly.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction())
            step(kStep);
        else if (name == decreaseAction())
            step(-kStep);
        else
            QAccessibleWidget::doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == increaseAction())
            return {QStringLiteral("Right")};
        if (name == decreaseAction())
            return {QStringLiteral("Left")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }

    QVariant currentValue() const override { return handle()->time(); }
    void setCurrentValue(const QVariant& value) override
    {
        // The strip takes only differences, so an absolute value becomes one: with the boundary at
        // 1.5, a value of 4.0 gives a step of 2.5. Values that are not numbers, NaN and infinity
        // are dropped.
        bool ok = false;
        const double seconds = value.toDouble(&ok);
        if (ok && std::isfinite(seconds))
            step(seconds - handle()->time());
    }
    QVariant maximumValue() const override { return handle()->duration(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return kStep; }

private:
    // The cast holds because the factory below builds this object for the class name
    // EditorRangeHandle only.
    EditorRangeHandle* handle() const { return static_cast<EditorRangeHandle*>(widget()); }
    void step(double delta)
    {
        // A handle the keyboard cannot reach (the strip is off) cannot be moved this way either.
        if (handle()->isEnabled())
            handle()->adjust(delta);
    }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("EditorRangeHandle") && object && object->isWidgetType())
        return new RangeHandleAccessible(static_cast<QWidget*>(object));
    // Null lets Qt go on to its other factories for all other classes.
    return nullptr;
}

} // namespace

EditorRangeHandle::EditorRangeHandle(bool isStart, EditorTimelineStrip* strip)
    : QWidget(strip), m_isStart(isStart), m_strip(strip)
{
    // A static local, so the factory is installed once, when the first handle is made.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(isStart ? tr("In point") : tr("Out point"));
}

double EditorRangeHandle::time() const
{
    return m_isStart ? m_strip->m_rangeStart : m_strip->m_rangeEnd;
}

double EditorRangeHandle::duration() const
{
    return m_strip->m_editor.duration();
}

void EditorRangeHandle::adjust(double delta)
{
    m_strip->adjustHandle(m_isStart, delta);
}

void EditorRangeHandle::announceTime()
{
    const double now = time();
    // The optional starts empty and differs from any number, so the first call always passes;
    // later refreshes with an unchanged time stop here.
    if (m_announced == now)
        return;
    // Stored even while accessibility is inactive, so a move made before it was switched on is not
    // announced later.
    m_announced = now;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, now);
        QAccessible::updateAccessibility(&event);
    }
}

void EditorRangeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A hairline of the shadow keeps the white handle visible on a light window.
    painter.setPen(QPen(QColor(0, 0, 0, int(255 * 0.2)), 1));
    painter.setBrush(Qt::white);
    // The half pixel inset puts the one pixel outline on pixel centres, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.7)));
    painter.drawRoundedRect(QRectF((width() - 2) / 2.0, (height() - 17) / 2.0, 2, 17), 1, 1);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::shared().blue(), 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }
}

void EditorRangeHandle::mousePressEvent(QMouseEvent* event)
{
    // Converted to strip coordinates because the handle moves under the pointer during a drag. The
    // handle for position 100 stands at x 100, so a press on its middle (6) gives 106, less the
    // padding 100: the boundary stays put.
    m_strip->dragHandle(m_isStart, mapTo(m_strip, event->position().toPoint()).x() - EditorTimelineStrip::kPadding);
}

void EditorRangeHandle::mouseMoveEvent(QMouseEvent* event)
{
    // No button test is needed: mouse tracking is off by default, so moves arrive only while a
    // button is held.
    m_strip->dragHandle(m_isStart, mapTo(m_strip, event->position().toPoint()).x() - EditorTimelineStrip::kPadding);
}

void EditorRangeHandle::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        adjust(kStep);
        break;
    case Qt::Key_Left:
    case Qt::Key_Down:
        adjust(-kStep);
        break;
    default:
        // The base class ignores the key, which lets the parent widgets have it.
        QWidget::keyPressEvent(event);
    }
}
