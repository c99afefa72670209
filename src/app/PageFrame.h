#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// The recipes hint panel of the detail column.
QWidget* makeRecipesHintPanel(QWidget* parent = nullptr);

// The main window's small section heading ("SAVE TO", "QUEUED", …): caption 2, semibold, 1 px tracking,
// secondary colour.
QLabel* makeSectionLabel(const QString& text, QWidget* parent = nullptr);
