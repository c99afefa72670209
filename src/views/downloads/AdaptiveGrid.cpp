/*
 * Lays items out in equal columns whose number depends on the width. One routine, arrange, does
 * both the measuring and the placing, so the height reported for a width matches the one used at
 * that width. Items that report themselves empty, such as hidden widgets, take no cell. The layout
 * owns the items added to it until takeAt hands them over.
 */
#include "views/downloads/AdaptiveGrid.h"

#include <QWidget>

AdaptiveGrid::AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent), m_minimum(minimumColumnWidth)
{
    setSpacing(spacing);
    // arrange uses the whole rectangle and does not subtract margins, so they have to stay zero.
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGrid::~AdaptiveGrid()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// n columns need n minimum widths and n - 1 gaps, so adding one gap to the width lets a plain
// division count them. With a minimum of 300 and a gap of 12, a width of 612 gives 624 / 312 = 2
// columns and 611 gives 1.
int AdaptiveGrid::columnsFor(int width) const
{
    return qMax(1, (width + spacing()) / (m_minimum + spacing()));
}

void AdaptiveGrid::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

// Ownership passes to the caller. Null past the end is what stops loops like the one in the
// destructor.
QLayoutItem* AdaptiveGrid::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int AdaptiveGrid::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

// The height at a given width comes from heightForWidth; the minimum only keeps one column.
QSize AdaptiveGrid::minimumSize() const
{
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            height = qMax(height, item->minimumSize().height());
    }
    return {m_minimum, height};
}

// Prefers the width of two minimum columns and the height the items need there.
QSize AdaptiveGrid::sizeHint() const
{
    const int width = m_minimum * 2 + spacing();
    return {width, heightForWidth(width)};
}

void AdaptiveGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGrid::arrange(const QRect& rect, bool apply) const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            shown.append(item);
    }
    if (shown.isEmpty())
        return 0;
    const int gap = spacing();
    const int columns = columnsFor(rect.width());
    // The division drops a remainder, which stays free at the right: 1000 wide with 3 columns and
    // gaps of 12 gives 976 / 3 = 325, leaving 1 pixel.
    const int columnWidth = qMax(1, (rect.width() - (columns - 1) * gap) / columns);
    int y = rect.y();
    for (int start = 0; start < shown.size(); start += columns) {
        int height = 0;
        for (int i = start; i < qMin<qsizetype>(start + columns, shown.size()); ++i) {
            QLayoutItem* item = shown[i];
            const int h = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            height = qMax(height, h);
        }
        if (apply) {
            for (int i = start; i < qMin<qsizetype>(start + columns, shown.size()); ++i) {
                const int column = i - start;
                // Each item gets the full row height, and a short last row keeps the same column
                // width.
                shown[i]->setGeometry(QRect(rect.x() + column * (columnWidth + gap), y, columnWidth, height));
            }
        }
        y += height + gap;
    }
    // The loop adds a gap after the last row too, so it is taken off again.
    return y - gap - rect.y();
}
