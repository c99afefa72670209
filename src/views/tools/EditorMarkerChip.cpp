/*
 * Builds a capsule with two buttons for one fixed time. The text is formatted once, at
 * construction, and serves the button, its tooltip and the remove button's accessible name, so a
 * marker that moves needs a new chip.
 */
#include "views/tools/EditorMarkerChip.h"

#include "ui/SecondaryButton.h"
#include "ui/Theme.h"
#include "ui/ViewKit.h"
#include "views/tools/EditorGeometry.h"

#include <QHBoxLayout>
#include <QPainter>

EditorMarkerChip::EditorMarkerChip(double seconds, QWidget* parent) : QWidget(parent), m_seconds(seconds)
{
    auto* row = viewkit::row(this, 6, QMargins(9, 6, 9, 6));
    // The look's font has tabular digits, so chips of equal length line up.
    const QFont font = Theme::font(TextStyle::caption);
    m_time = new SecondaryButton(editorgeometry::editorTime(seconds), this);
    m_time->setFont(font);
    m_time->setToolTip(m_time->text());
    m_remove = new SecondaryButton(QString(), this);
    m_remove->setSymbol(QStringLiteral("xmark"));
    m_remove->setFont(Theme::systemFont(9, QFont::DemiBold));
    // The button shows only a symbol; this name gives screen readers a text and tells the chips
    // apart, as in "Remove marker at 01:15.00" for 75 seconds.
    m_remove->setAccessibleName(tr("Remove marker at %1").arg(m_time->text()));
    row->addWidget(m_time);
    row->addWidget(m_remove);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EditorMarkerChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::shared().primary(0.06));
    const QRectF r = QRectF(rect());
    // A radius of half the height makes both ends half circles: a chip 28 high gets 14.
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}
