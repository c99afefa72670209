#pragma once

#include <QLayout>
#include <QList>

// A grid of as many equal columns as fit, each at least `minimumColumnWidth` wide, filled row by row;
// each row is as tall as its tallest item.
class AdaptiveGrid : public QLayout {
public:
    AdaptiveGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGrid() override;

    // The number of columns for a width.
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_minimum;
};
