/*
 * Cuts a text to a fixed number of wrapped lines before the label draws it. The untouched text
 * stays in m_full, and both a new text and a new width send it through limited() again, so
 * widening the label brings hidden words back. The preferred height is measured from that same cut
 * text, which keeps layout and drawing in step.
 */
#include "pages/LineLimitedLabel.h"

#include <QResizeEvent>
#include <QTextLayout>

namespace pagekit {

LineLimitedLabel::LineLimitedLabel(int lines, QWidget* parent) : QLabel(parent), m_lines(lines)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void LineLimitedLabel::setFullText(const QString& text)
{
    m_full = text;
    setAccessibleName(text);
    QLabel::setText(limited(qMax(1, contentsRect().width())));
    updateGeometry();
}

QString LineLimitedLabel::limited(int width) const
{
    const QFontMetrics metrics(font());
    QTextLayout layout(m_full, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QString shown;
    int count = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        ++count;
        if (count == m_lines) {
            // The last permitted line takes the whole remainder, not just its own piece, so
            // elidedText() sees the overflow and adds the ellipsis. With m_lines at 2 and a text
            // that wraps to four lines, line one is copied as it is and lines two to four are
            // elided into one.
            const QString rest = m_full.mid(line.textStart());
            const QString last = metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            shown += last;
            break;
        }
        shown += m_full.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return count == 0 ? m_full : shown;
}

int LineLimitedLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, qMax(1, width), 100000), Qt::TextWordWrap, limited(width));
    return qMin(bounds.height(), metrics.lineSpacing() * m_lines);
}

QSize LineLimitedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = qMin(metrics.horizontalAdvance(m_full), 420);
    return {width, heightForWidth(width)};
}

QSize LineLimitedLabel::minimumSizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(QStringLiteral("Wwwww…")), QFontMetrics(font()).height()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString shown = limited(qMax(1, contentsRect().width()));
    // Setting the text makes the label ask for a new layout, so an unchanged result is skipped to
    // avoid one resize causing another.
    if (shown != QLabel::text())
        QLabel::setText(shown);
}

} // namespace pagekit
