#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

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
