#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The frame of the quality and output-format panels of the detail column: a heading with the panel's
// title, a scrolling content area (items in a column, 20 apart, padded 24) and an action bar fixed at the
// foot, which the scroll area ends above.
class DetailPanelFrame : public QWidget {
    Q_OBJECT
public:
    DetailPanelFrame(const QString& title, QWidget* parent = nullptr);

    QString title() const;
    // The small heading with the panel's title (the window's navigation title); a panel whose content
    // brings its own heading may hide it.
    void setTitleVisible(bool visible);
    // Replaces the content items with one widget (ownership passes to the frame).
    void setContent(QWidget* content);
    // The bar at the foot (ownership passes to the frame); hidden until setBarVisible(true).
    void setActionBar(QWidget* bar);
    void setBarVisible(bool visible);
    bool isBarVisible() const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QScrollArea* m_scroll;
    QVBoxLayout* m_content;
    QWidget* m_bar;
    QVBoxLayout* m_barLayout;
    bool m_barVisible = false;
};
