/*
 * Shows a long text on one line by replacing its middle with an ellipsis, fitted again on each
 * resize from the full text in m_full. The tooltip and the accessible name carry the uncut text.
 */
#include "pages/MiddleElidedLabel.h"

#include <QResizeEvent>

namespace pagekit {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignoring the width hint lets the layout squeeze the label, so a long path cannot widen the
    // window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void MiddleElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
    updateGeometry();
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, fontMetrics().height()};
}

QSize MiddleElidedLabel::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_full), fontMetrics().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(0, contentsRect().width()));
    // Skipping an unchanged text avoids a needless layout request during resizing.
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

} // namespace pagekit
