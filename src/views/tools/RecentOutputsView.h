#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class RecentCompressionOutputListModel;
class RecentOutputRow;
class SecondaryButton;
class ToolsSection;
class VideoToolsModel;

// The compress page's recent outputs: the heading with the count and "Clear list", one row per
// remembered output (newest first) and a note, or a line saying where outputs will appear. Rows follow
// the list model one by one, so a new run adds rows at the top and keeps the others. Whether the files
// are still there is read again when something changes in their folders (the list model watches them),
// when the view is shown and when its window becomes active.
class RecentOutputsView : public QWidget {
    Q_OBJECT
public:
    explicit RecentOutputsView(VideoToolsModel& model, QWidget* parent = nullptr);

    RecentCompressionOutputListModel* list() const { return m_list; }
    QList<RecentOutputRow*> rows() const { return m_rows; }
    QLabel* countLabel() const { return m_count; }
    SecondaryButton* clearButton() const { return m_clear; }
    QLabel* noteLabel() const { return m_note; }
    QLabel* emptyLabel() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void insertRows(int first, int last);
    void removeRows(int first, int last);
    void moveRow(int from, int to);
    void updateRows(int first, int last);
    void rebuild();
    void refreshHeader();
    int layoutIndex(int row) const;

    VideoToolsModel& m_model;
    RecentCompressionOutputListModel* m_list;
    QLabel* m_count;
    SecondaryButton* m_clear;
    QWidget* m_rowsHolder;
    QVBoxLayout* m_rowsLayout;
    QList<RecentOutputRow*> m_rows;
    QList<ToolsSection*> m_leaving;
    QLabel* m_note;
    QLabel* m_empty;
};
