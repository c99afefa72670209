#pragma once

#include <QWidget>

// A page or panel whose own part of the application has not landed yet: the page's symbol and title
// on the window background.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& symbol, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
