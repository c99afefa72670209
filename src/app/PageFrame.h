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
    // The column the content items go into.
    QVBoxLayout* contentLayout() const { return m_content; }
    // Replaces the content items with one widget (ownership passes to the frame).
    void setContent(QWidget* content);
    // The bar at the foot (ownership passes to the frame); hidden until setBarVisible(true).
    void setActionBar(QWidget* bar);
    QWidget* actionBarHolder() const { return m_bar; }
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

// A page or panel whose own part of the application has not landed yet: the page's symbol and title
// on the window background.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& symbol, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Lays a page out as the main window's page column: a column of items `spacing` apart, at most
// `maximumWidth` wide, centred, padded `padding` on every side, content at the top. Returns the column
// the page's items go into (the download and converter pages use 26 or 24, 760 and 32; the settings page
// 22, 720 and 28 inside its scroll view).
QVBoxLayout* makePageColumn(QWidget* page, int spacing, int maximumWidth = 760, int padding = 32);

// The recipes hint panel of the detail column.
QWidget* makeRecipesHintPanel(QWidget* parent = nullptr);

// The main window's small section heading ("SAVE TO", "QUEUED", …): caption 2, semibold, 1 px tracking,
// secondary colour.
QLabel* makeSectionLabel(const QString& text, QWidget* parent = nullptr);
