/*
 * Keeps the whole string apart from the one QLabel shows, and cuts it anew when the text, size or
 * font changes. The size hint measures the whole string, so a shortened label still asks for its
 * full width.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>

namespace viewkit {

ElidedLabel::ElidedLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), m_mode(mode)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == m_full && !this->text().isEmpty())
        return;
    m_full = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_full) + 1, metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Three ellipses wide, or less when the whole text is narrower.
    return {qMin(metrics.horizontalAdvance(m_full) + 1, metrics.horizontalAdvance(QStringLiteral("…")) * 3),
            metrics.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_full, m_mode, width());
    // setText() can cause a new layout and another resize; skipping equal text ends that cycle.
    if (shown != text())
        setText(shown);
}

} // namespace viewkit
