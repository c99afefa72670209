/*
 * Builds and paints one selectable line of the quality list. The constructor fixes level and
 * selection for the row's lifetime and lets the mouse pass through its child widgets, so the
 * button itself handles presses and releases. Painting adds just the background and the focus
 * ring; the texts and the check mark are child widgets that draw themselves on top.
 */
#include "views/tools/CompressionQualityRow.h"

#include "ui/SymbolView.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The corner radius of the picker's card.
constexpr qreal kRadius = 10;

} // namespace

CompressionQualityRow::CompressionQualityRow(CompressionQuality level, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_level(level), m_selected(selected)
{
    using viewkit::Tone;
    const QString name = compressionquality::rawValue(level);
    const QString detail = compressionquality::detail(level);
    setObjectName(QStringLiteral("quality:") + name);
    setText(name);
    setAccessibleName(name);
    setAccessibleDescription(detail);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The chosen level reads as checked to assistive technology.
    setCheckable(true);
    // Has to follow setCheckable, because Qt ignores setChecked on a button that is not checkable.
    setChecked(selected);

    auto* layout = viewkit::row(this, 12, QMargins(11, 11, 11, 11));
    auto* texts = new QWidget(this);
    auto* column = viewkit::column(texts, 4);
    column->addWidget(viewkit::text(name, Theme::systemFont(13, QFont::Medium), Tone::primary, texts));
    column->addWidget(viewkit::wrappingText(detail, Theme::systemFont(11), Tone::secondary, texts));
    // The stretch of 1 gives the texts the spare width, which pushes the check mark to the right
    // edge.
    layout->addWidget(texts, 1, Qt::AlignTop);
    if (selected) {
        auto* check = new SymbolView(QStringLiteral("checkmark"), 12, this);
        check->setWeight(QFont::DemiBold);
        layout->addWidget(check, 0, Qt::AlignTop);
    }
    // Clicks anywhere on the row, the texts included, go to the row.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CompressionQualityRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    // Taken from m_selected rather than isChecked(), so the background does not follow Qt's own
    // toggling of a checkable button. A selected row stays at 0.08 under the mouse too.
    qreal opacity = m_selected ? 0.08 : 0;
    if (!m_selected && (underMouse() || isDown()))
        opacity = 0.04;
    if (opacity > 0)
        painter.fillPath(shape, Theme::shared().primary(opacity));
    if (hasFocus()) {
        painter.setPen(QPen(Theme::shared().blue(0.8), 2));
        painter.drawPath(shape.translated(0, 0));
    }
}
